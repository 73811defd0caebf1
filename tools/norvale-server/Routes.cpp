/*
 * Installs the update API routes on an HttpConnectionServer and answers them from the
 * ServerContext. Each handler first calls Begin, which journals the request and applies the delay
 * fault and the faults that replace the whole answer. Most handlers then check the session token.
 * Answers go out through SendJson, SendBody or SendFile, which apply the json, drop, rate and
 * norange faults, each Take spending one use of its rule. Paced and dropped bodies are produced
 * piece by piece by Pace from a string or a file. File bodies otherwise go through
 * HttpConnectionServer::SendFileBody or to a fronting proxy via X-Accel-Redirect.
 */
#include "Routes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "ByteRange.h"

namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";
// A body sent through the rate or drop faults goes out in pieces of at most this size.
constexpr size_t kPaceChunk = 256 * 1024;

// Used both for real misses and for the page404 fault.
const char kNotFoundPage[] =
    "<!DOCTYPE html>\n<html>\n<head><title>404 Not Found</title></head>\n"
    "<body>\n<h1>404 Not Found</h1>\n<p>The requested file was not found on this server.</p>\n</body>\n</html>\n";

// Serialises journal appends from the many connection threads.
std::mutex g_journalMutex;

// Naps at most 20 ms at a time so a stop is noticed; 1000 ms means about 50 naps, and zero or
// negative returns at once.
void SleepInterruptibly(std::int64_t ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!g_serverStopping && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::int64_t>(ms, 20)));
}

// Two lowercase digits per byte, high nibble first; the byte 0x0A gives "0a".
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// No indentation gives the value on a single line, suited to one report per log line.
std::string OneLine(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

// A path for a URL: each part between the slashes escaped.
std::string EncodePath(const std::string& path) {
    std::string out;
    size_t start = 0;
    for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1)
        out += httplib::detail::encode_query_param(path.substr(start, slash - start)) + "/";
    return out + httplib::detail::encode_query_param(path.substr(start));
}

std::string ToJson(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value) + "\n";
}

// The request as fault rules see it: decoded path, then "?" and the decoded query.
std::string MatchText(const httplib::Request& req) {
    std::string text = req.path;
    char sep = '?';
    for (const auto& [key, value] : req.params) {
        text += sep + key + "=" + value;
        sep = '&';
    }
    return text;
}

// The body without the zero bytes the client puts after it.
std::string BodyText(const httplib::Request& req) {
    std::string body = req.body;
    while (!body.empty() && body.back() == '\0') body.pop_back();
    return body;
}

std::optional<Json::Value> ParseJson(const std::string& text) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) return std::nullopt;
    return value;
}

// Empty when the body is not a JSON object or has no string "mode"; Channel then gets the empty
// mode.
std::string ModeOf(const httplib::Request& req) {
    auto body = ParseJson(BodyText(req));
    if (body && body->isObject() && (*body)["mode"].isString()) return (*body)["mode"].asString();
    return {};
}

// Falls back to the local address and port when the client sent no Host header.
std::string BaseUrl(const httplib::Request& req, bool secure) {
    std::string host = req.get_header_value("Host");
    if (host.empty()) host = req.local_addr + ":" + std::to_string(req.local_port);
    return std::string(secure ? "https" : "http") + "://" + host;
}

class Api {
public:
    Api(HttpConnectionServer& server, ServerContext& context) : server_(server), ctx_(context) {}

    void Install() {
        // The session status path takes both POST and PUT, both stored by Report.
        server_.Post("/update/v1/server/session", [this](const auto& q, auto& r) { Session(q, r); });
        server_.Delete("/update/v1/server/session", [this](const auto& q, auto& r) { DeleteSession(q, r); });
        server_.Post("/update/v1/server/session/status", [this](const auto& q, auto& r) { Report(q, r); });
        server_.Put("/update/v1/server/session/status", [this](const auto& q, auto& r) { Report(q, r); });
        server_.Get("/update/v1/model/list", [this](const auto& q, auto& r) { ModelList(q, r); });
        server_.Get(R"(/update/v1/model/([^/]+)/([^/]+)/latest)", [this](const auto& q, auto& r) { Latest(q, r); });
        server_.Get(R"(/update/v1/updates/([^/]+)/(map|firmware)/files)", [this](const auto& q, auto& r) { FileList(q, r); });
        server_.Get(R"(/update/v1/updates/([^/]+)/(map|firmware)/files/downloads)",
                    [this](const auto& q, auto& r) { Download(q, r); });
        server_.Get("/update/v1/downloader/latest", [this](const auto& q, auto& r) { Downloader(q, r); });
        server_.Get(R"(/((images|guide|down)/.+))", [this](const auto& q, auto& r) { Static(q, r); });
        // The fault control routes exist only when ctx_.control is set.
        if (ctx_.control) {
            server_.Post("/_norvale/faults", [this](const auto& q, auto& r) { AddFaults(q, r); });
            server_.Post("/_norvale/faults/clear", [this](const auto&, auto& r) {
                ctx_.faults.Clear();
                r.set_content("{}\n", kJsonType);
            });
        }
    }

private:
    // Journal, delay and the faults that replace the whole answer. True: answered.
    bool Begin(const httplib::Request& req, httplib::Response& res) {
        // Every request is journalled, even one a fault then answers.
        Journal(req);
        std::string text = MatchText(req);
        // A delay only postpones the answer; the later faults and the handler still run after it.
        if (auto delay = ctx_.faults.Take("delay", text)) SleepInterruptibly(std::atoll(delay->value.c_str()));
        // An out-of-range code, such as 700 or a non-number, becomes 500.
        if (auto status = ctx_.faults.Take("status", text)) {
            int code = std::atoi(status->value.c_str());
            SendJsonError(req, res, code >= 100 && code <= 599 ? code : 500, "injected failure");
            return true;
        }
        if (auto redirect = ctx_.faults.Take("redirect", text)) {
            res.status = 302;
            res.set_header("Location", redirect->value);
            return true;
        }
        // An empty value means 404; a value outside 100 to 599 also falls back to 404.
        if (auto page = ctx_.faults.Take("page404", text)) {
            int code = page->value.empty() ? 404 : std::atoi(page->value.c_str());
            SendBody(req, res, code >= 100 && code <= 599 ? code : 404, kNotFoundPage, "text/html; charset=utf-8");
            return true;
        }
        return false;
    }

    void Journal(const httplib::Request& req) {
        if (ctx_.journalPath.empty()) return;
        Json::Value line;
        line["method"] = req.method;
        line["target"] = req.target;
        line["raw_hex"] = Hex(HttpConnectionServer::CurrentRawRequest());
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        std::lock_guard<std::mutex> lock(g_journalMutex);
        // The file is opened and closed for each line in append mode, so entries never overwrite
        // each other.
        std::ofstream(ctx_.journalPath, std::ios::binary | std::ios::app) << Json::writeString(builder, line) << '\n';
    }

    bool RequireSession(const httplib::Request& req, httplib::Response& res) {
        // The token must be known and used from the address that opened it, as given to
        // sessions.Use.
        if (ctx_.sessions.Use(req.get_header_value("x-access-token"), req.remote_addr)) return true;
        SendJsonError(req, res, 401, "unknown or deleted session");
        return false;
    }

    void SendJsonError(const httplib::Request& req, httplib::Response& res, int status, const std::string& message) {
        Json::Value body;
        body["error"] = message;
        SendBody(req, res, status, ToJson(body), kJsonType);
    }

    void SendJson(const httplib::Request& req, httplib::Response& res, const Json::Value& value) {
        std::string body = ToJson(value);
        if (auto fault = ctx_.faults.Take("json", MatchText(req))) {
            // "empty" clears the body, "html" swaps in an HTML page, and any other value,
            // "malformed" included, keeps the first half of the JSON.
            if (fault->value == "empty")
                body.clear();
            else if (fault->value == "html")
                body = "<html><body>Service temporarily unavailable</body></html>\n";
            else
                body.resize(body.size() / 2);
        }
        SendBody(req, res, 200, body, kJsonType);
    }

    // An answer body, sent through the drop and rate faults when one applies.
    void SendBody(const httplib::Request& req, httplib::Response& res, int status, const std::string& body,
                  const std::string& type) {
        res.status = status;
        std::string text = MatchText(req);
        // Both rules are taken even when only one applies, and even for an empty body, so each
        // costs a use on every answer that gets here.
        auto drop = ctx_.faults.Take("drop", text);
        auto rate = ctx_.faults.Take("rate", text);
        if ((!drop && !rate) || body.empty()) {
            res.set_content(body, type.c_str());
            return;
        }
        // The provider may run after this call returns, so it owns a copy of the body.
        auto shared = std::make_shared<std::string>(body);
        // Without a drop rule the drop point lies beyond any body; bps 0 means no pacing.
        std::uint64_t dropAt = drop ? std::strtoull(drop->value.c_str(), nullptr, 10) : UINT64_MAX;
        std::uint64_t bps = rate ? std::strtoull(rate->value.c_str(), nullptr, 10) : 0;
        res.set_content_provider(body.size(), type, [shared, dropAt, bps](size_t offset, size_t length, httplib::DataSink& sink) {
            return Pace(offset, length, dropAt, bps, sink, [&](char* out, size_t n, std::uint64_t at) {
                std::memcpy(out, shared->data() + at, n);
                return true;
            });
        });
    }

    // Writes one piece of a body at `offset`, keeping the rate and the drop point.
    template <typename Reader>
    static bool Pace(size_t offset, size_t length, std::uint64_t dropAt, std::uint64_t bps, httplib::DataSink& sink,
                     Reader read) {
        if (g_serverStopping || offset >= dropAt) return false;
        size_t chunk = std::min<size_t>(length, kPaceChunk);
        if (bps) chunk = std::min<size_t>(chunk, std::max<std::uint64_t>(bps / 20, 1));
        chunk = static_cast<size_t>(std::min<std::uint64_t>(chunk, dropAt - offset));
        // One buffer per thread, reused across calls; chunk never exceeds its size.
        thread_local std::unique_ptr<char[]> data(new char[kPaceChunk]);
        if (!read(data.get(), chunk, offset)) return false;
        // Timed from before the write, so the time spent writing counts toward the pace.
        auto start = std::chrono::steady_clock::now();
        if (!sink.write(data.get(), chunk)) return false;
        if (bps) {
            auto due = start + std::chrono::microseconds(chunk * 1000000 / bps);
            while (!g_serverStopping && std::chrono::steady_clock::now() < due)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    void SendFile(const httplib::Request& req, httplib::Response& res, const std::string& path, const std::string& type) {
        std::error_code ec;
        std::uint64_t size = std::filesystem::file_size(path, ec);
        if (ec) {
            SendBody(req, res, 404, kNotFoundPage, "text/html; charset=utf-8");
            return;
        }
        std::string text = MatchText(req);
        ByteRange range;
        std::string header = HttpConnectionServer::RangeHeader(req);
        if (!header.empty() && !ctx_.faults.Take("norange", text)) range = ResolveRange(header, size);
        if (range.kind == ByteRange::Unsatisfiable) {
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(size));
            return;
        }
        bool ranged = range.kind == ByteRange::Part;
        std::uint64_t first = ranged ? range.first : 0, last = ranged ? range.last : (size ? size - 1 : 0);
        res.status = ranged ? 206 : 200;
        if (ranged)
            res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                                                std::to_string(size));
        res.set_header("Accept-Ranges", "bytes");
        // An empty file is answered before any drop or rate rule is taken or the file opened.
        if (size == 0) {
            res.set_content("", type.c_str());
            return;
        }
        auto drop = ctx_.faults.Take("drop", text);
        auto rate = ctx_.faults.Take("rate", text);
        std::uint64_t dropAt = drop ? std::strtoull(drop->value.c_str(), nullptr, 10) : UINT64_MAX;
        std::uint64_t bps = rate ? std::strtoull(rate->value.c_str(), nullptr, 10) : 0;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            SendBody(req, res, 404, kNotFoundPage, "text/html; charset=utf-8");
            return;
        }
        // The deleter closes the descriptor once the last copy of the provider is gone; shared_ptr
        // calls it even though the pointer is null.
        auto file = std::shared_ptr<void>(nullptr, [fd](void*) { close(fd); });
        if (!drop && !rate) {
            // Straight from the file to the connection, a few megabytes per turn so that a
            // stop is seen between them.
            res.set_content_provider(last - first + 1, type, [file, fd, first](size_t offset, size_t length, httplib::DataSink& sink) {
                // 8 << 20 is 8 MiB per call, so a stop is noticed between parts of a large file.
                return !g_serverStopping &&
                       HttpConnectionServer::SendFileBody(sink, fd, first + offset, std::min<size_t>(length, 8 << 20));
            });
            return;
        }
        res.set_content_provider(last - first + 1, type, [file, fd, first, dropAt, bps](size_t offset, size_t length, httplib::DataSink& sink) {
            return Pace(offset, length, dropAt, bps, sink, [&](char* out, size_t n, std::uint64_t at) {
                // A short read fails the piece, which ends the answer.
                return pread(fd, out, n, static_cast<off_t>(first + at)) == static_cast<ssize_t>(n);
            });
        });
    }

    void Session(const httplib::Request& req, httplib::Response& res) {
        // A POST carrying this override is handled as a delete, and DeleteSession runs Begin
        // itself, so the request is journalled once.
        std::string method = req.get_header_value("X-HTTP-Method-Override");
        if (method == "DELETE") return DeleteSession(req, res);
        if (Begin(req, res)) return;
        auto body = ParseJson(BodyText(req));
        if (!body || !body->isObject() || !(*body)["uuid"].isString())
            return SendJsonError(req, res, 400, "the session needs a JSON body with \"uuid\"");
        Json::Value answer;
        // The new token is bound to the client's address.
        answer["x-access-token"] = ctx_.sessions.Open(req.remote_addr);
        SendJson(req, res, answer);
    }

    void DeleteSession(const httplib::Request& req, httplib::Response& res) {
        if (Begin(req, res) || !RequireSession(req, res)) return;
        ctx_.sessions.Close(req.get_header_value("x-access-token"), req.remote_addr);
        Json::Value answer;
        answer["result"] = "deleted";
        SendJson(req, res, answer);
    }

    void Report(const httplib::Request& req, httplib::Response& res) {
        if (Begin(req, res) || !RequireSession(req, res)) return;
        std::string body = BodyText(req);
        auto report = ParseJson(body);
        if (!report || !report->isObject()) return SendJsonError(req, res, 400, "the report is not a JSON object");
        Json::Value line;
        line["received"] = static_cast<Json::Int64>(std::time(nullptr));
        // The override is recorded after a plus sign, e.g. "POST+PUT".
        line["method"] = req.method + (req.has_header("X-HTTP-Method-Override")
                                           ? "+" + req.get_header_value("X-HTTP-Method-Override")
                                           : std::string());
        line["report"] = *report;
        line["body"] = body;
        // "stored" is answered only once Append has synced the line; a failed append gives 500.
        if (!ctx_.reports.Append(OneLine(line))) return SendJsonError(req, res, 500, "the report could not be stored");
        Json::Value answer;
        answer["result"] = "stored";
        SendJson(req, res, answer);
    }

    void ModelList(const httplib::Request& req, httplib::Response& res) {
        if (Begin(req, res) || !RequireSession(req, res)) return;
        auto models = ctx_.data.Models();
        if (!models) return SendJsonError(req, res, 500, "models.json is missing or broken");
        Json::Value answer;
        answer["models"] = Json::arrayValue;
        std::string base = BaseUrl(req, server_.secure());
        for (const Json::Value& model : (*models)["models"]) {
            Json::Value out = model;
            // Each "image" becomes an absolute "image_url" on the base URL the client reached.
            for (Json::Value& sub : out["submodels"]) {
                if (sub.isMember("image")) {
                    sub["image_url"] = base + "/" + sub["image"].asString();
                    sub.removeMember("image");
                }
            }
            answer["models"].append(out);
        }
        SendJson(req, res, answer);
    }

    // The update id of a vehicle in the channel of the request's mode.
    std::optional<std::string> UpdateIdOf(const httplib::Request& req, const std::string& model, const std::string& submodel) {
        auto models = ctx_.data.Models();
        auto channel = ctx_.data.Channel(ModeOf(req));
        if (!models || !channel) return std::nullopt;
        for (const Json::Value& m : (*models)["models"]) {
            if (m["model"].asString() != model) continue;
            for (const Json::Value& s : m["submodels"]) {
                if (s["submodel"].asString() != submodel) continue;
                const Json::Value& id = (*channel)["vehicles"][s["description"].asString()];
                if (id.isIntegral()) return std::to_string(id.asInt64());
            }
        }
        return std::nullopt;
    }

    void Latest(const httplib::Request& req, httplib::Response& res) {
        if (Begin(req, res) || !RequireSession(req, res)) return;
        // The client escapes the codes once itself and once more for the whole URL.
        std::string model = DecodePercent(req.matches[1]);
        std::string submodel = DecodePercent(req.matches[2]);
        auto id = UpdateIdOf(req, model, submodel);
        auto update = id ? ctx_.data.Update(*id) : std::nullopt;
        if (!update) return SendJsonError(req, res, 404, "no update for this vehicle");
        (*update)["id"] = std::atoi(id->c_str());
        SendJson(req, res, *update);
    }

    void FileList(const httplib::Request& req, httplib::Response& res) {
        if (Begin(req, res) || !RequireSession(req, res)) return;
        auto files = ctx_.data.Files(req.matches[1], req.matches[2]);
        if (!files) return SendJsonError(req, res, 404, "no such update");
        Json::Value answer;
        answer["files"] = Json::arrayValue;
        size_t index = 0;
        for (const UpdateFile& file : *files) {
            Json::Value entry;
            entry["path"] = file.path;
            entry["modified_date"] = static_cast<Json::Int64>(file.modified);
            // Matches counts no use, so every matching entry is altered on every listing; the crc
            // sum wraps in 32 bits.
            std::uint64_t size = file.size + (ctx_.faults.Matches("size", file.path) ? 1 : 0);
            std::uint32_t crc = file.crc + (ctx_.faults.Matches("crc", file.path) ? 1 : 0);
            entry["size"] = static_cast<Json::UInt64>(size);
            // Older list generators wrote the CRC as text; every fourth entry keeps that form.
            if (index++ % 4 == 1)
                entry["crc"] = std::to_string(crc);
            else
                entry["crc"] = crc;
            answer["files"].append(entry);
        }
        SendJson(req, res, answer);
    }

    void Download(const httplib::Request& req, httplib::Response& res) {
        if (Begin(req, res) || !RequireSession(req, res)) return;
        // An empty result from FilePath means no file to serve, which is answered with the HTML
        // 404 page.
        std::string path = ctx_.data.FilePath(req.matches[1], req.matches[2], req.get_param_value("path"));
        if (path.empty()) return SendBody(req, res, 404, kNotFoundPage, "text/html; charset=utf-8");
        if (!ctx_.accelRedirect.empty()) return HandToProxy(res, path);
        SendFile(req, res, path, "application/octet-stream");
    }

    // The proxy in front (nginx) sends the file itself, with its own range support,
    // from the internal location that maps the prefix onto the data folder.
    void HandToProxy(httplib::Response& res, const std::string& realPath) {
        std::string location = ctx_.accelRedirect;
        if (location.back() != '/') location += '/';
        location += EncodePath(ctx_.data.RelativeToRoot(realPath));
        res.status = 200;
        res.set_header("X-Accel-Redirect", location);
        res.set_header("Content-Type", "application/octet-stream");
    }

    void Downloader(const httplib::Request& req, httplib::Response& res) {
        if (Begin(req, res)) return;
        auto channel = ctx_.data.Channel(ModeOf(req));
        if (!channel || !(*channel)["downloader"].isObject()) return SendJsonError(req, res, 404, "no downloader release");
        Json::Value answer = (*channel)["downloader"];
        std::string url = answer["download_url"].asString();
        // Only a URL starting with "/" is made absolute; full URLs pass unchanged.
        if (!url.empty() && url[0] == '/') answer["download_url"] = BaseUrl(req, server_.secure()) + url;
        SendJson(req, res, answer);
    }

    void Static(const httplib::Request& req, httplib::Response& res) {
        if (Begin(req, res)) return;
        std::string relative = req.matches[1];
        std::string path = ctx_.data.StaticPath(relative);
        if (path.empty()) return SendBody(req, res, 404, kNotFoundPage, "text/html; charset=utf-8");
        std::string ext = std::filesystem::path(path).extension().string();
        // Plain text goes out with the character set in capitals, as many servers write it.
        std::string type = ext == ".png"    ? "image/png"
                           : ext == ".html" ? "text/html; charset=utf-8"
                           : ext == ".txt"  ? "text/plain; charset=UTF-8"
                                            : "application/octet-stream";
        SendFile(req, res, path, type);
    }

    // Adds one rule per non-empty line. A line that fails to parse ends the request with 400,
    // while the rules before it stay added. The answer counts the rules added.
    void AddFaults(const httplib::Request& req, httplib::Response& res) {
        std::string body = BodyText(req);
        size_t start = 0;
        int added = 0;
        while (start < body.size()) {
            size_t end = body.find('\n', start);
            if (end == std::string::npos) end = body.size();
            std::string line = body.substr(start, end - start);
            start = end + 1;
            if (line.empty()) continue;
            auto rule = ParseFaultRule(line);
            if (!rule) return SendJsonError(req, res, 400, "bad fault rule: " + line);
            ctx_.faults.Add(*rule);
            ++added;
        }
        Json::Value answer;
        answer["added"] = added;
        res.set_content(ToJson(answer), kJsonType);
    }

    HttpConnectionServer& server_;
    ServerContext& ctx_;
};

}  // namespace

// Decodes "%" plus two hex digits to that byte, e.g. "a%2Fb" to "a/b"; a "%" not followed by two
// hex digits stays as it is.
std::string DecodePercent(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Each call keeps a new Api in a static vector, so the this pointer its handlers capture stays
// valid.
void InstallRoutes(HttpConnectionServer& server, ServerContext& context) {
    // The API object lives as long as the process.
    static std::vector<std::unique_ptr<Api>> apis;
    apis.push_back(std::make_unique<Api>(server, context));
    apis.back()->Install();
}
