#pragma once
// Asks the maker's web server whether a newer version of the configurator
// exists. The request never blocks the caller: the answer arrives through a
// callback on the thread that started it.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>

namespace ru {

// Version text "d.ddd" (after the first word, when there is a space) to its
// number, the point dropped: "VER. 2.004" gives 2004. -1 when the text is not
// of that shape.
int versionNumber(const QString &text);

// Whether a server answer names a version newer than the own one. An empty
// answer and "VER. 0.000" never do.
bool isNewerVersion(const QString &answer);

// The body of the server's answer, as received: whether it names a newer
// version. A body longer than VersionCheck::MaxAnswerBytes is no version text.
bool answerNamesNewerVersion(const QByteArray &body);

// "<a href="target">text</a>", the text escaped so that any language's
// wording shows as written.
QString linkAnchor(const QString &target, const QString &text);

// The version query on the maker's web server.
QUrl versionQueryUrl();

class VersionCheck : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultTimeoutMs = 10000;
    // Answers longer than this are not version texts; reading stops there.
    static constexpr qint64 MaxAnswerBytes = 64 * 1024;

    explicit VersionCheck(QObject *parent = nullptr);
    ~VersionCheck() override;

    // Where the question goes; the maker's server unless changed.
    void setUrl(const QUrl &url) { m_url = url; }
    QUrl url() const { return m_url; }
    // Longest wait for the whole answer.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    int timeoutMs() const { return m_timeoutMs; }

    // Starts one check: an HTTP/1.0 GET, as the maker's server has always
    // been asked, over a direct connection. `done` runs exactly once, later, with true only when
    // the server names a newer version; every failure (no connection, an
    // error status, a redirect, the time-out) gives false. It is dropped when
    // `context` is destroyed first.
    // Virtual: the main window reaches it through a loaded module, which
    // alone links the network library.
    virtual void check(QObject *context, std::function<void(bool)> done);

    // Checks started and not yet answered.
    int pending() const { return m_pending; }

Q_SIGNALS:
    // After every check, with its result.
    void checked(bool newer);

private:
    QUrl m_url;
    int m_timeoutMs = DefaultTimeoutMs;
    int m_pending = 0;
};

} // namespace ru
