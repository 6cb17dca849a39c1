#pragma once
/*
 * Addrbeacon: asks the address lookup service for the current address of a
 * head-office card server, and registers a station with that service.
 *
 * All three exports take company (the card server's account key), user and
 * password as zero-terminated UTF-8 texts; a null or empty one counts as
 * missing and nothing is sent. The library keeps no state between calls.
 *
 * Settings, read at every call from <AppPath>/addrbeacon.ini (<AppPath> is
 * $ZQ_APPDIR when set, else the folder of this library file):
 *     [Addrbeacon]
 *     PrimaryHost=...          ; host name or address of the service
 *     FallbackHost=...         ; asked when the primary gives no address
 *     Port=80
 *     ConnectTimeoutMs=5000    ; name lookup, and again connecting
 *     ReceiveTimeoutMs=10000   ; from sending the request to the end of the answer
 * The built-in hosts lie in the reserved .invalid domain and never resolve:
 * an installation that uses the service names its hosts in this file.
 *
 * Query values are percent-encoded, so a value such as "a&Company=x" cannot
 * change the request.
 */

#define ADDRBEACON_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Registers the station on the primary host, then on the fallback host. */
ADDRBEACON_API void QuitExe(const char *company, const char *user, const char *password);
/* The server's address, or "无法连接服务器". The text lies in a per-thread buffer
 * owned by the library, valid until the next call on the same thread: copy it at once. */
ADDRBEACON_API const char *tavogetIP(const char *company, const char *user, const char *password);
/* Registers the station on the primary host. */
ADDRBEACON_API void tavorefreshIP(const char *company, const char *user, const char *password);

#ifdef __cplusplus
}

#include <string>

namespace addrbeacon {

inline constexpr const char *NoServer = "无法连接服务器";
inline constexpr const char *QueryPage = "regip.asp?action=query";
inline constexpr const char *RegisterPage = "regip.asp?action=regupdate";

// The request text sent to host for page.
ADDRBEACON_API std::string requestText(const std::string &host, const std::string &page,
                                       const std::string &company, const std::string &user,
                                       const std::string &password);
// The part of an answer from "<BODY>" to the end of "</BODY>" (tags in any
// letter case); from "<BODY>" to the end when the closing tag is missing;
// empty without "<BODY>".
ADDRBEACON_API std::string keptBody(const std::string &answer);
// The address in a kept body: the text between the first "body>" and the
// first "</body>" (lower case), blanks and control characters trimmed.
ADDRBEACON_API std::string extractAddress(const std::string &kept);

} // namespace addrbeacon
#endif
