#include "ui/listexport.h"

#include "form/filewrite.h"
#include "session/wiretext.h"
#include "ui/resultlistmodel.h"

#include <QFile>
#include <QSaveFile>

#include <array>

#include <sys/stat.h>

namespace {

// Writes leave in pieces of this size: large enough that a million short
// lines make few system calls, small enough to stay out of the way.
constexpr qsizetype kWriteChunk = 1024 * 1024;

// Wire byte to character, taken once from WireToText so both always agree.
const std::array<char16_t, 256> &CharTable()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            t[size_t(b)] = WireToText(QByteArrayView(&byte, 1)).at(0).unicode();
        }
        return t;
    }();
    return table;
}

} // namespace

std::optional<QString> LinesText(const ResultListModel &lines, std::span<const LineRange> ranges,
                                 qsizetype maxBytes)
{
    qsizetype total = 0;
    for (const LineRange &range : ranges) {
        for (qsizetype i = range.first; i <= range.last; ++i)
            total += lines.lineView(i).size() + 1;
    }
    if (total == 0)
        return QString();
    if (total - 1 > maxBytes)
        return std::nullopt;
    // One wire byte is one character, so the text's length is known before
    // a single line is converted: one allocation, no regrowth.
    QString text(total - 1, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    const auto &table = CharTable();
    bool first = true;
    for (const LineRange &range : ranges) {
        for (qsizetype i = range.first; i <= range.last; ++i) {
            if (!first)
                *out++ = u'\n';
            first = false;
            for (const char c : lines.lineView(i))
                *out++ = table[static_cast<unsigned char>(c)];
        }
    }
    return text;
}

bool WriteLines(const ResultListModel &lines, QIODevice &device, QString &error)
{
    QByteArray buffer;
    buffer.reserve(kWriteChunk);
    const qsizetype count = lines.lineCount();
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArrayView line = lines.lineView(i);
        if (buffer.size() + line.size() + 1 > kWriteChunk && !buffer.isEmpty()) {
            if (!WriteAll(device, buffer, error))
                return false;
            buffer.clear();
        }
        if (line.size() + 1 > kWriteChunk) {
            // A line longer than the chunk goes out on its own.
            if (!WriteAll(device, line, error) || !WriteAll(device, "\n", error))
                return false;
            continue;
        }
        buffer.append(line);
        buffer.append('\n');
    }
    return WriteAll(device, buffer, error);
}

bool SaveLines(const ResultListModel &lines, const QString &path, QString &error)
{
    struct stat target
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &target) == 0 && !S_ISREG(target.st_mode) &&
        !S_ISDIR(target.st_mode)) {
        // A device: there is no file to replace, and renaming a finished
        // copy over it would replace the device. A pipe could hold the
        // window until a reader comes, so only character devices are written.
        if (!S_ISCHR(target.st_mode)) {
            error = QStringLiteral("keine gewöhnliche Datei");
            return false;
        }
        QFile device(path);
        if (!device.open(QIODevice::WriteOnly)) {
            error = device.errorString();
            return false;
        }
        if (!WriteLines(lines, device, error))
            return false;
        if (!device.flush()) {
            error = device.errorString();
            return false;
        }
        return true;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    if (!WriteLines(lines, file, error) || !file.flush()) {
        if (error.isEmpty())
            error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}
