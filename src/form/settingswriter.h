#pragma once

// Writing the settings store so that its file is either replaced whole by
// one that holds every value written, or left exactly as it was. QSettings
// alone replaces the file even when a write was cut short (a full disk), and
// reports no reason when it fails.

#include <QString>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <memory>

class QSettings;

class SettingsWriter
{
public:
    // Starts from a copy of the store's file, next to it.
    SettingsWriter();
    ~SettingsWriter();
    SettingsWriter(const SettingsWriter &) = delete;
    SettingsWriter &operator=(const SettingsWriter &) = delete;

    // Where the values go until commit().
    QSettings &store() { return *m_store; }
    // Checks that the written file holds every value and puts it in place
    // of the store's file. False when that failed; error() then says why.
    bool commit();

    // The store's file.
    QString fileName() const { return m_target; }
    QString error() const { return m_error; }

private:
    void stage();
    bool holdsEverything(const QByteArray &written);
    QString probeReason() const;

    QString m_target;
    QTemporaryFile m_stage;
    QString m_stagePath;
    // Takes the values when no stage could be made, so nothing reaches the store.
    std::unique_ptr<QTemporaryDir> m_scratch;
    std::unique_ptr<QSettings> m_store;
    QString m_error;
};
