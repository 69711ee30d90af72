/*
 * Sends each warning box and beep through one replaceable notifier, by default a static one that
 * shows a modal Qt warning box or calls the system beep. Also reports a settings-store failure
 * only once per file name.
 */
#include "ui/notify.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QSet>

namespace {

class BoxNotifier final : public Notifier
{
public:
    void messageBox(QWidget *parent, const QString &text) override
    {
        QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), text,
                        QMessageBox::Ok, parent);
        box.exec();
    }
    void beep() override { QApplication::beep(); }
};

BoxNotifier g_boxNotifier;
Notifier *g_notifier = &g_boxNotifier;

} // namespace

void ShowMessage(QWidget *parent, const QString &text)
{
    g_notifier->messageBox(parent, text);
}

void Beep()
{
    g_notifier->beep();
}

void ShowStoreFailure(QWidget *parent, const QString &fileName, const QString &reason)
{
    static QSet<QString> told;
    if (told.contains(fileName))
        return;
    // The name is recorded before the box opens, because the box's modal loop can deliver another
    // failure for the same file, which must then return at once. Names are compared as given, not
    // normalized.
    told.insert(fileName);
    ShowMessage(parent,
                QStringLiteral("Die Einstellungen konnten nicht in %1 gespeichert werden: %2")
                    .arg(QDir::toNativeSeparators(fileName), reason));
}

Notifier *SetNotifier(Notifier *notifier)
{
    Notifier *previous = g_notifier;
    g_notifier = notifier ? notifier : &g_boxNotifier;
    return previous;
}
