/*
 * Decides when a call's status means the session is lost, and opens a replacement session with the
 * context's client id, logging only whether a token came back.
 */
#include "service/SessionRenewal.h"

#include "frame/AppContext.h"
#include "frame/Log.h"
#include "service/ServerAnswers.h"
#include "service/ServerApi.h"

bool SessionWasRefused(long status, const std::string& token) { return status == kSessionUnknownStatus && !token.empty(); }

std::string RenewSession() {
    LOG_BOTH("the server no longer knows the session: logging in again");
    std::string token = ParseSessionToken(NAVI_SVAPI_SESSION_OPEN(GetAppContext()->m_uuid));
    if (token.empty())
        LOG_BOTH("logging in again failed");
    else
        LOG_BOTH("logged in again");
    return token;
}
