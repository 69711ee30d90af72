#include "form/settingswriter.h"

#include "form/filewrite.h"
#include "form/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

SettingsWriter::SettingsWriter() : m_target(OpenSettings()->fileName())
{
    stage();
    if (m_error.isEmpty()) {
        m_store = std::make_unique<QSettings>(m_stagePath, QSettings::IniFormat);
    } else {
        m_scratch = std::make_unique<QTemporaryDir>();
        m_store = std::make_unique<QSettings>(m_scratch->filePath(QStringLiteral("scratch.conf")),
                                              QSettings::IniFormat);
    }
}

// A copy of the store's file beside it, under a name of its own.
void SettingsWriter::stage()
{
    const QFileInfo target(m_target);
    QDir().mkpath(target.path()); // when it cannot, making the stage says why
    m_stage.setFileTemplate(m_target + QStringLiteral(".XXXXXX"));
    if (!m_stage.open()) {
        m_error = m_stage.errorString();
        return;
    }
    m_stagePath = m_stage.fileName();
    if (target.isFile()) {
        QFile old(m_target);
        if (!old.open(QIODevice::ReadOnly))
            m_error = old.errorString();
        else if (WriteAll(m_stage, old.readAll(), m_error) && !m_stage.flush())
            m_error = m_stage.errorString();
        m_stage.setPermissions(old.permissions());
    }
    m_stage.close();
}

SettingsWriter::~SettingsWriter() = default;

bool SettingsWriter::commit()
{
    if (!m_error.isEmpty())
        return false;
    m_store->sync();
    QFile stage(m_stagePath);
    if (!stage.open(QIODevice::ReadOnly)) {
        m_error = stage.errorString();
        return false;
    }
    // A format error only says the old file was odd; it is rewritten cleanly.
    if (m_store->status() == QSettings::AccessError || !holdsEverything(stage.readAll())) {
        if (m_error.isEmpty())
            m_error = probeReason();
        return false;
    }
    if (std::rename(QFile::encodeName(m_stagePath).constData(),
                    QFile::encodeName(m_target).constData()) != 0) {
        m_error = SystemReason(errno);
        return false;
    }
    m_stage.setAutoRemove(false);
    return true;
}

// Reads the written bytes back through a file the settings cache has never
// seen, so what is compared is what the disk holds.
bool SettingsWriter::holdsEverything(const QByteArray &written)
{
    QTemporaryFile check(m_target + QStringLiteral(".XXXXXX"));
    if (!check.open() || !WriteAll(check, written, m_error) || !check.flush()) {
        if (m_error.isEmpty())
            m_error = check.errorString();
        return false;
    }
    check.close();
    // The program's own keys: whatever else an old file held need not come
    // back the same way, and is not what the operator would lose.
    const QSettings readBack(check.fileName(), QSettings::IniFormat);
    for (const QString &key : StoreKeys()) {
        if (readBack.contains(key) != m_store->contains(key))
            return false;
        // Read back, every value is text; compare them as text.
        if (readBack.value(key).toString() != m_store->value(key).toString())
            return false;
    }
    return true;
}

// The settings file came out short although no write said so: a write of
// the same size next to it finds the reason.
QString SettingsWriter::probeReason() const
{
    qsizetype size = 0;
    for (const QString &key : m_store->allKeys())
        size += key.size() + m_store->value(key).toString().size() + 2;
    QTemporaryFile probe(m_target + QStringLiteral(".XXXXXX"));
    QString reason;
    if (!probe.open())
        return probe.errorString();
    if (!WriteAll(probe, QByteArray(size + 1024, ' '), reason) || !probe.flush())
        return reason.isEmpty() ? probe.errorString() : reason;
    return QStringLiteral("die Datei enthält nicht alle Werte");
}
