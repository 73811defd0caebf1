/*
 * Builds the names, text and paths of the update's metadata files from the global context, and
 * reads and writes them. Context text fields are read through Text, bounded by their array size.
 * List files are joined by line feeds and split back into lines by ReadListFile, and every file is
 * written through WriteMetadataFile.
 */
#include "update/MetadataFiles.h"

#include <json/json.h>

#include <cstdio>

#include "frame/AppContext.h"
#include "platform/Files.h"

namespace {

// strnlen stops at the field's size, so a field that fills its array with no terminator is still
// read safely.
std::string Text(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

template <std::size_t N>
std::string Text(const char (&field)[N]) {
    return Text(field, N);
}

}  // namespace

std::string MakeModelFileName(const std::string& baseName, const std::string& modelName) {
    size_t slash = baseName.rfind('\\');
    // A base name without "\" just gets the prefix: "x.dat" with "M" gives "M_x.dat"; "a\b.dat"
    // gives "a\M_b.dat".
    if (slash == std::string::npos) return modelName + "_" + baseName;
    return baseName.substr(0, slash + 1) + modelName + "_" + baseName.substr(slash + 1);
}

std::string MetadataFilePath(const char* baseName) {
    const AppContext* context = GetAppContext();
    std::string name = MakeModelFileName(baseName, context->m_fileName);
    while (!name.empty() && name[0] == '\\') name.erase(0, 1);
    return Text(context->m_downloadPath) + "/" + name;
}

std::string ModelDirectory() {
    const AppContext* context = GetAppContext();
    return Text(context->m_downloadPath) + "/" + context->m_fileName;
}

std::string VersionFileText() {
    const AppContext* context = GetAppContext();
    Json::Value root(Json::objectValue);
    root["app"] = Text(context->m_newAppVersion);
    root["cartypename"] = Text(context->m_modelName);
    root["encoding"] = "UTF-8";
    root["firmware"] = Text(context->m_newFirmwareVersion);
    root["map"] = Text(context->m_newMapVersion);
    root["modelname"] = Text(context->m_submodelName);
    root["submodel"] = Text(context->m_submodelCode);
    // The styled writer's layout, with the text left as it is instead of \u escapes.
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, root) + "\n";
}

std::string ListFileText(const std::vector<std::string>& paths) {
    std::string text;
    // Inserting the separator before every path but the first means no line feed follows the last
    // one.
    for (size_t i = 0; i < paths.size(); ++i) {
        if (i) text += '\n';
        text += paths[i];
    }
    return text;
}

std::optional<std::vector<std::string>> ReadListFile(const std::string& path) {
    auto content = platform::ReadWholeFile(path);
    if (!content) return std::nullopt;
    std::vector<std::string> lines;
    size_t start = 0;
    // The loop ends when start reaches the end, so a final line feed adds no empty line, while
    // blank lines in between are kept; an empty file gives an empty list, not nothing.
    while (start < content->size()) {
        size_t end = content->find('\n', start);
        if (end == std::string::npos) end = content->size();
        std::string line = content->substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::string AnswerCopyText(const std::string& path, const std::string& body) {
    char head[64];
    // The body length is written as an int.
    std::snprintf(head, sizeof head, ",  len:  %d \n", static_cast<int>(body.size()));
    return ">>  filename:  " + path + head + body;
}

bool WriteMetadataFile(const std::string& path, const std::string& text) {
    return platform::WriteFileAtomically(path, text);
}
