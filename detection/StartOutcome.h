#pragma once
// What a detecting program's Start came to, as its run controller tells the window: the run
// started, or it did not and the window shows the refusal's text (none when the Start gave
// way to a Stop or to closing while it waited for the last run).
#include <QString>

#include <string>
#include <utility>

namespace detection {

struct StartOutcome {
    bool started = false;
    QString refusal; // "No can do! ..."; empty when started or when nothing is to be said
    QString detail;  // what the library said of a refusal (a cascade's load), for the debug log

    static StartOutcome runStarted() { return {true, {}, {}}; }
    static StartOutcome refused(QString text, QString detail = {}) { return {false, std::move(text), std::move(detail)}; }
    static StartOutcome notStarted() { return {}; }
};

// The debug log's line of a cascade that did not load: its path and OpenCV's (or the reader's)
// message, quoted; empty without a message.
inline QString cascadeLoadDetail(const QString& path, const std::string& message)
{
    if (message.empty())
        return {};
    return QStringLiteral("cascade \"%1\" : \"%2\"").arg(path, QString::fromStdString(message));
}

} // namespace detection
