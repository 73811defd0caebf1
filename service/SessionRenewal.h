#pragma once
#include <string>

// A server ends a session that stayed unused too long (or forgets every session when it
// restarts with another signing key) and answers each later call with 401. The calls
// then open a new session for this installation once and repeat themselves with it.

// The status with which the server says that it does not know the session (any more).
inline constexpr long kSessionUnknownStatus = 401;

// True when `status` answered a call that carried `token` and says the session is gone.
// A call that carried no token had no session to lose: nothing is renewed for it.
bool SessionWasRefused(long status, const std::string& token);

// Opens a new session with the same client identifier (the context's `m_uuid`, set at
// start-up) and returns its token, or an empty text when the server gave none. Logs the
// outcome, never the token. Safe on any thread: it writes nothing shared.
std::string RenewSession();
