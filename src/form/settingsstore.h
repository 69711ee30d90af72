#pragma once

// The per-user settings store: maker "Skytramper", the program name, section
// "ServerSettings". Read once at start, written once at the end.

#include "form/queryform.h"
#include "session/framing.h"
#include "session/receivelimits.h"

#include <QRect>
#include <QString>
#include <memory>

class QSettings;

namespace SettingsKeys {
inline constexpr char kOrganisation[] = "Skytramper";
inline constexpr char kSection[] = "ServerSettings";
inline constexpr char kPort[] = "Port";
inline constexpr char kServerIP[] = "ServerIP";
inline constexpr char kDeparture[] = "Departure";
inline constexpr char kArrival[] = "Arrival";
inline constexpr char kDepDate[] = "DepDate";
inline constexpr char kMessagePrefix[] = "Message";
inline constexpr int kHistoryKeys = 10;
// The receive path's memory limits, in bytes, in a section of their own.
inline constexpr char kLimitsSection[] = "Limits";
inline constexpr char kMaxAnswerBytes[] = "MaxAnswerBytes";
inline constexpr char kMaxFieldBytes[] = "MaxFieldBytes";
// The main window's place on the screen, in pixels, in a section of its own.
inline constexpr char kWindowSection[] = "Window";
inline constexpr char kWindowX[] = "X";
inline constexpr char kWindowY[] = "Y";
inline constexpr char kWindowWidth[] = "Width";
inline constexpr char kWindowHeight[] = "Height";
inline constexpr char kWindowMaximized[] = "Maximized";
// How many bytes of requests and answers the exchange log keeps.
inline constexpr char kExchangeLogSection[] = "ExchangeLog";
inline constexpr char kExchangeLogBytes[] = "MaxKeptBytes";
} // namespace SettingsKeys

// Every key the program writes, as "section/key".
QStringList StoreKeys();

// Where the main window was: its geometry when not maximised (empty when
// none is stored or the stored one is no rectangle) and whether it was
// maximised.
struct WindowPlacement
{
    QRect normal;
    bool maximized = false;
};

// Where the store lives. An empty path (the default) means the platform's
// native per-user store; tests point it at a file of their own.
void SetSettingsFileOverride(const QString &path);
std::unique_ptr<QSettings> OpenSettings();

// Reads that fall back to the default when the key is missing, has the wrong
// type or does not parse.
int ReadProfileInt(QSettings &store, const char *key, int defaultValue);
QByteArray ReadProfileText(QSettings &store, const char *key, const QByteArray &defaultValue);
void WriteProfileInt(QSettings &store, const char *key, int value);
void WriteProfileText(QSettings &store, const char *key, const QByteArray &value);

// The application's five keys.
void ReadSavedCopies(QSettings &store, SavedCopies &saved);
void WriteSavedCopies(QSettings &store, const SavedCopies &saved);

// The main window's keys: thirteen texts, then eleven integers.
void ReadWindowSettings(QSettings &store, QueryForm &form);
void WriteWindowSettings(QSettings &store, const QueryForm &form);

// The "Limits" section; a missing, unparsable or non-positive value reads as
// its default.
ReceiveLimits ReadReceiveLimits(QSettings &store);
void WriteReceiveLimits(QSettings &store, const ReceiveLimits &limits);

// The "Window" section. Every value must be a whole number within a million
// pixels, width and height above 0; otherwise no geometry is read.
WindowPlacement ReadWindowPlacement(QSettings &store);
void WriteWindowPlacement(QSettings &store, const WindowPlacement &placement);

// The exchange log's bound; a missing, unparsable or non-positive value reads
// as the default, 64 MiB.
qint64 ReadExchangeLogBytes(QSettings &store);
void WriteExchangeLogBytes(QSettings &store, qint64 bytes);

// "Message0".."Message9", oldest first; missing keys read as empty texts.
CStringArray ReadMessageHistory(QSettings &store);
// The newest entries go to "Message9" downwards, at most ten of them.
void WriteMessageHistory(QSettings &store, const CStringArray &history);
