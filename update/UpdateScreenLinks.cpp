/*
 * Stores the installed screen links in one static object, which Set replaces by move and Get
 * returns.
 */
#include "update/UpdateScreenLinks.h"

namespace {
UpdateScreenLinks g_links;
}

void SetUpdateScreenLinks(UpdateScreenLinks links) { g_links = std::move(links); }
const UpdateScreenLinks& GetUpdateScreenLinks() { return g_links; }
