#pragma once
// The maker's web server and the pages the program links to.
#include <QString>

namespace ru {

inline QString makerHost() { return QStringLiteral("www.zorvik.com"); }
inline QString makerWebAddress() { return QStringLiteral("www.zorvik.com"); }
inline QString homePageUrl() { return QStringLiteral("http://") + makerHost() + QStringLiteral("/HOME/default.asp?frompg=RU40517"); }
inline QString downloadPageUrl() { return QStringLiteral("http://") + makerHost() + QStringLiteral("/Home/download/download.asp#RI40517"); }
inline QString versionQueryPath() { return QStringLiteral("/home/download/GetversionSW.asp?nomesw=RU40517"); }

} // namespace ru
