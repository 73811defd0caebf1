#pragma once
#include <string>

#include "frame/AppContext.h"
#include "frame/CopyText.h"
#include "frame/StartupSettings.h"
#include "service/ServerAnswers.h"
#include "service/ServerApi.h"

namespace test {

// The demo server's Brava 12V (TB STD_M12, folder "TB_M_brava_12V") chosen in the
// global context, with a session opened under `client` on the plain-HTTP server at
// `url`; false when the server gave no token.
inline bool ChooseDemoVehicle(const std::string& url, const std::string& client) {
    AppContext* c = GetAppContext();
    g_useSsl = 0;
    c->m_serverUrl = url;
    c->m_accessToken = ParseSessionToken(NAVI_SVAPI_SESSION_OPEN(client));
    CopyText(c->m_modelCode, "TB");
    CopyText(c->m_submodelCode, "STD_M12");
    CopyText(c->m_modelName, "브라바");
    CopyText(c->m_submodelName, "브라바 12V");
    c->m_fileName = "TB_M_brava_12V";
    return !c->m_accessToken.empty();
}

}  // namespace test
