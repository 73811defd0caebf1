// uibpack: builds, lists and unpacks skin packages ("UIB_1.2").
//
//   uibpack build MANIFEST OUTPUT [--sources DIR] [--no-names]
//   uibpack list PACKAGE
//   uibpack extract PACKAGE DIR
//   uibpack render PACKAGE DIR [FONT]   every image as DIR/ID.png (over a checkerboard,
//                                       with the toolkit's pixel loops) and, with a
//                                       TrueType FONT, DIR/text-flags.png
//
// A manifest has one entry per line, "ID KIND FILE", ids counted from 1 (gaps become
// empty entries of type 2, which never load). KIND is
//   png        the PNG file as it is          bmp     the BMP file as it is
//   png-rgb    a PNG re-encoded without alpha jpeg    a JPEG file, or a PNG encoded as JPEG
//   bmp24, bmp16, bmp8   a PNG encoded as BMP of that many bits per pixel
// Lines starting with '#' are comments. The package's data block holds the entry
// names (NUL-terminated source names; nameRef is the offset of each); --no-names
// leaves the data block out, which selects the 12-byte directory form.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "NorvaleVersion.h"
#include "platform/Files.h"
#include "tools/uibpack/Encoders.h"
#include "uikit/BmpFormat.h"
#include "uikit/ImageDecoders.h"
#include "uikit/Fonts.h"
#include "uikit/PixelLoops.h"
#include "uikit/PngWriter.h"
#include "uikit/UIB_READER.h"
#include "uikit/XBMP.h"
#include "uikit/XDC.h"

namespace {

// One parsed manifest line; file is joined to the source directory when the entry is packed.
struct ManifestEntry {
    int id = 0;
    std::string kind;
    std::string file;
};

// A default PackedEntry, type 2 with no name or data, is what a gap in the ids becomes in Build.
struct PackedEntry {
    std::uint16_t type = 2;
    std::string name;
    std::string data;
};

// Returns exit status 1 so that callers can write return Fail(...).
int Fail(const std::string& message) {
    std::fprintf(stderr, "uibpack: %s\n", message.c_str());
    return 1;
}

// Line numbers count every line, skipped ones too, so messages point at the real line. Fields
// split at whitespace: a file name is cut at its first space and anything after the third field is
// ignored. A line of spaces only is not skipped and fails. The first bad line stops reading, with
// earlier entries left in the vector.
bool ReadManifest(const std::string& path, std::vector<ManifestEntry>& entries, std::string& error) {
    std::ifstream in(path);
    if (!in) return error = "cannot read " + path, false;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        ManifestEntry entry;
        if (!(fields >> entry.id >> entry.kind >> entry.file) || entry.id < 1 || entry.id > 10000)
            return error = path + ":" + std::to_string(number) + ": expected ID KIND FILE", false;
        entries.push_back(entry);
    }
    return true;
}

// Frees the decoded picture on every way out of its scope, early returns included.
struct Decoded {
    XIMAGE image{};
    ~Decoded() { FreeImage(image); }
};

// Whether the program's decoder of `type` reads the picture.
bool DecodesAs(std::uint32_t type, const std::string& path, const std::string& content) {
    // PNG and JPEG are decoded from the bytes already read, BMP again from the path; any other
    // type is refused. The picture is thrown away and only success counts.
    const auto* bytes = reinterpret_cast<const unsigned char*>(content.data());
    Decoded decoded;
    switch (type) {
        case UIB_TYPE_PNG: return DecodePng(bytes, content.size(), decoded.image);
        case UIB_TYPE_JPEG: return DecodeJpeg(bytes, content.size(), decoded.image);
        case UIB_TYPE_BMP: return DecodeBmpFile(path.c_str(), decoded.image);
        default: return false;
    }
}

// The entry's type code and bytes, converted as its kind asks.
std::optional<PackedEntry> PackEntry(const ManifestEntry& entry, const std::string& sourceDir, std::string& error) {
    // The path is joined to sourceDir, but the stored name keeps only the file's last component.
    const std::string path = (std::filesystem::path(sourceDir) / entry.file).string();
    const auto content = platform::ReadWholeFile(path);
    if (!content) return error = "cannot read " + path, std::nullopt;
    PackedEntry packed;
    packed.name = std::filesystem::path(entry.file).filename().string();
    const auto* bytes = reinterpret_cast<const unsigned char*>(content->data());
    // Only the first four signature bytes are compared, and at least 8 bytes are required.
    const bool isPng = content->size() >= 8 && std::memcmp(bytes, "\x89PNG", 4) == 0;
    // png and bmp, and jpeg given a file that is not a PNG, keep the bytes unchanged; every other
    // case needs a PNG source to re-encode.
    if (entry.kind == "png" || entry.kind == "bmp" || (entry.kind == "jpeg" && !isPng)) {
        packed.type = entry.kind == "png" ? UIB_TYPE_PNG : entry.kind == "bmp" ? UIB_TYPE_BMP : UIB_TYPE_JPEG;
        // Packed as it is, so the program's own decoder must take it: a picture it cannot
        // draw (a CMYK JPEG, a damaged file) stops the build here instead of on screen.
        if (!DecodesAs(packed.type, path, *content)) return error = path + ": cannot decode as " + entry.kind, std::nullopt;
        packed.data = *content;
        return packed;
    }
    Decoded decoded;
    // An unknown kind with a non-PNG file reports "not a PNG" before the kind is ever checked.
    if (!isPng || !DecodePng(bytes, content->size(), decoded.image)) return error = path + ": not a PNG", std::nullopt;
    std::optional<std::string> data;
    // png-rgb drops alpha by laying the picture over black; JPEG re-encoding uses quality 92.
    if (entry.kind == "png-rgb") data = EncodePng(decoded.image, false), packed.type = UIB_TYPE_PNG;
    else if (entry.kind == "jpeg") data = EncodeJpeg(decoded.image, 92), packed.type = UIB_TYPE_JPEG;
    else if (entry.kind == "bmp24") data = EncodeBmp(decoded.image, 24), packed.type = UIB_TYPE_BMP;
    else if (entry.kind == "bmp16") data = EncodeBmp(decoded.image, 16), packed.type = UIB_TYPE_BMP;
    else if (entry.kind == "bmp8") data = EncodeBmp(decoded.image, 8), packed.type = UIB_TYPE_BMP;
    else return error = "unknown kind " + entry.kind, std::nullopt;
    if (!data) return error = path + ": cannot encode as " + entry.kind, std::nullopt;
    packed.data = std::move(*data);
    return packed;
}

// Appends v as 4 little-endian bytes.
void Put32(std::string& out, std::uint32_t v) {
    unsigned char b[4];
    WriteLe32(b, v);
    out.append(reinterpret_cast<const char*>(b), 4);
}

// Header, directory, data block, then the entries' data.
std::string Assemble(const std::vector<PackedEntry>& entries, bool names) {
    // Names are laid out first so that each offset is known before the directory is written.
    // Example: entries named a.png, b.bmp and c.jpg make an 18-byte block; the directory after the
    // 28-byte header is 3*16 bytes, so the block sits at 76 and the first entry's data at 94. With
    // names off, the directory is 36 bytes and data starts at 64.
    std::string block;
    std::vector<std::uint32_t> nameRefs;
    for (const PackedEntry& e : entries) {
        nameRefs.push_back(static_cast<std::uint32_t>(block.size()));
        block += e.name;
        block += '\0';
    }
    // An empty block is what selects 12-byte directory entries; a package with no entries gets
    // that form too.
    if (!names) block.clear();
    const std::size_t entrySize = block.empty() ? 12 : 16;
    const std::size_t dataOffset = 28 + entries.size() * entrySize;
    std::size_t at = dataOffset + block.size();
    // Seven characters plus the literal's NUL make the 8-byte magic; with the five words after it
    // the header is 28 bytes.
    std::string out("UIB_1.2", 8);
    Put32(out, 1);  // header word 1: the layout of this tool's packages
    Put32(out, 0);
    Put32(out, static_cast<std::uint32_t>(entries.size()));
    // A block offset of 0 marks a package without names.
    Put32(out, block.empty() ? 0 : static_cast<std::uint32_t>(dataOffset));
    Put32(out, static_cast<std::uint32_t>(block.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // A 16-byte entry is nameRef, type, offset and size; the 12-byte form drops nameRef.
        if (!block.empty()) Put32(out, nameRefs[i]);
        Put32(out, entries[i].type);
        Put32(out, static_cast<std::uint32_t>(at));
        Put32(out, static_cast<std::uint32_t>(entries[i].data.size()));
        at += entries[i].data.size();
    }
    out += block;
    for (const PackedEntry& e : entries) out += e.data;
    return out;
}

int Build(const std::vector<std::string>& args) {
    // Sources default to the manifest's own directory. Options are read only after the two
    // positional arguments, and --sources without a value is reported as an unknown option.
    if (args.size() < 2) return Fail("build needs MANIFEST OUTPUT");
    std::string sourceDir = std::filesystem::path(args[0]).parent_path().string();
    bool names = true;
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--no-names") names = false;
        else if (args[i] == "--sources" && i + 1 < args.size()) sourceDir = args[++i];
        else return Fail("unknown option " + args[i]);
    }
    std::vector<ManifestEntry> manifest;
    std::string error;
    if (!ReadManifest(args[0], manifest, error)) return Fail(error);
    // std::map keeps the entries ordered by id, rejects a repeated id, and makes rbegin the
    // largest id.
    std::map<int, PackedEntry> byId;
    for (const ManifestEntry& entry : manifest) {
        auto packed = PackEntry(entry, sourceDir, error);
        if (!packed) return Fail(error);
        if (!byId.emplace(entry.id, std::move(*packed)).second) return Fail("id " + std::to_string(entry.id) + " twice");
    }
    // The directory has as many slots as the largest id; ids 1 and 3 give three slots, with slot 2
    // left a default type-2 entry with no name or data.
    std::vector<PackedEntry> entries(byId.empty() ? 0 : static_cast<std::size_t>(byId.rbegin()->first));
    for (auto& [id, packed] : byId) entries[static_cast<std::size_t>(id - 1)] = std::move(packed);
    if (!platform::WriteFileAtomically(args[1], Assemble(entries, names))) return Fail("cannot write " + args[1]);
    return 0;
}

const char* TypeName(int type) {
    switch (type) {
        case UIB_TYPE_BMP: return "bmp";
        case UIB_TYPE_PNG: return "png";
        case UIB_TYPE_JPEG: return "jpeg";
        default: return "-";
    }
}

std::string EntryName(const UIB_READER& reader, const UIB_ENTRY& entry) {
    const auto& block = reader.DataBlock();
    // An empty block, or a nameRef at or past its end, gives an empty name; strnlen stops at the
    // block's end, so a name without its NUL is cut rather than read past.
    if (block.empty() || entry.nameRef >= block.size()) return "";
    const char* start = reinterpret_cast<const char*>(block.data()) + entry.nameRef;
    return std::string(start, strnlen(start, block.size() - entry.nameRef));
}

int List(const std::vector<std::string>& args) {
    if (args.size() != 1) return Fail("list needs PACKAGE");
    UIB_READER reader;
    if (!reader.Open(args[0].c_str()) || !reader.IsOpen()) return Fail("cannot open package " + args[0]);
    // The directory form is judged from m_dataSize being non-zero.
    std::printf("%d entries, %s directory, data block %u bytes\n", reader.EntryCount(),
                reader.m_dataSize ? "16-byte" : "12-byte", reader.m_dataSize);
    std::printf("%4s %4s %-5s %10s %10s %11s %4s %6s  %s\n", "id", "type", "kind", "offset", "size", "dimensions",
                "bits", "format", "name");
    for (int i = 0; i < reader.EntryCount(); ++i) {
        const UIB_ENTRY& entry = *reader.Entry(i);
        // Each entry is decoded through Acquire only to show its size and pixel format and is
        // released at once; an entry that does not decode prints "-", bits 0 and format -1.
        const XIMAGE* image = reader.Acquire(i, nullptr);
        char dims[32] = "-";
        if (image) std::snprintf(dims, sizeof dims, "%dx%d", image->width, image->height);
        std::printf("%4d %4d %-5s %10u %10u %11s %4d %6d  %s\n", i + 1, entry.type, TypeName(entry.type), entry.offset,
                    entry.size, dims, image ? image->bitsPerPixel : 0, image ? image->format : -1,
                    EntryName(reader, entry).c_str());
        if (image) reader.Release(i, nullptr);
    }
    return 0;
}

int Extract(const std::vector<std::string>& args) {
    if (args.size() != 2) return Fail("extract needs PACKAGE DIR");
    UIB_READER reader;
    if (!reader.Open(args[0].c_str()) || !reader.IsOpen()) return Fail("cannot open package " + args[0]);
    // The raw file is read in full besides the reader, because entry bytes are copied from it
    // rather than from decoded pictures.
    const auto content = platform::ReadWholeFile(args[0]);
    if (!content || !platform::CreateFolders(args[1])) return Fail("cannot read the package or create " + args[1]);
    for (int i = 0; i < reader.EntryCount(); ++i) {
        const UIB_ENTRY& entry = *reader.Entry(i);
        // After this test offset is at most the file size, so the subtractions below cannot wrap.
        if (entry.offset > content->size()) continue;
        std::size_t size = entry.size;
        // A BMP entry's own file-size field says how long it is.
        if (entry.type == UIB_TYPE_BMP && content->size() - entry.offset >= 6)
            size = ReadLe32(reinterpret_cast<const unsigned char*>(content->data()) + entry.offset + 2);
        // Clamped so that substr never runs past the end of the file.
        size = std::min<std::size_t>(size, content->size() - entry.offset);
        const char* ext = entry.type == UIB_TYPE_BMP ? "bmp" : entry.type == UIB_TYPE_PNG ? "png" : "jpg";
        // Gap entries and any other type are skipped; files are named by id, i+1.
        if (entry.type != UIB_TYPE_BMP && entry.type != UIB_TYPE_PNG && entry.type != UIB_TYPE_JPEG) continue;
        const std::string out = args[1] + "/" + std::to_string(i + 1) + "." + ext;
        if (!platform::WriteFileAtomically(out, content->substr(entry.offset, size))) return Fail("cannot write " + out);
        std::printf("%s\n", out.c_str());
    }
    return 0;
}

// Rows of a test picture: a grey checkerboard, so transparency shows.
struct Canvas {
    int width, height;
    std::vector<unsigned char> bits;
    std::vector<unsigned char*> rows;
    // 8x8 squares alternate between grey 0x99 and 0x66 in all three channels, 3 bytes per pixel.
    // rows point into bits, so a copied Canvas would still point into the original's buffer.
    Canvas(int w, int h) : width(w), height(h), bits(static_cast<std::size_t>(w) * h * 3), rows(h) {
        for (int y = 0; y < h; ++y) {
            rows[y] = bits.data() + static_cast<std::size_t>(y) * w * 3;
            for (int x = 0; x < w; ++x)
                std::memset(rows[y] + 3 * x, ((x / 8 + y / 8) % 2) ? 0x66 : 0x99, 3);
        }
    }
    SurfacePixels Pixels() { return SurfacePixels{rows.data(), width, height}; }
};

// One line per text flag, each in its own framed box.
void RenderTextFlags(const std::string& path) {
    struct Sample {
        unsigned flags;
        const char* label;
    };
    const Sample samples[] = {{0, "left 노르베일 Norvale"},
                              {XDC_TEXT_CENTER, "centre 가운데"},
                              {XDC_TEXT_RIGHT, "right 오른쪽"},
                              {XDC_TEXT_VCENTER, "vcentre 세로 가운데"},
                              {XDC_TEXT_BOTTOM, "bottom 아래"},
                              {XDC_TEXT_WRAP, "wrap: 업데이트는 평균 30~50분 소요됩니다.\n(line feed)"},
                              {XDC_TEXT_CENTER | XDC_TEXT_SINGLELINE, "0x21 확  인"},
                              {XDC_TEXT_SHADOW | XDC_TEXT_CENTER | XDC_TEXT_VCENTER, "shadow 그림자"},
                              {XDC_TEXT_MEASURE, "measure: nothing drawn"}};
    // Nine samples, each in a 50-pixel band; its frame starts 4 pixels below the band's top and
    // ends 4 above the next band.
    Canvas canvas(420, 50 * 9);
    XDC dc;
    // The XDC draws straight into the canvas rows, so the FillRect that follows covers the
    // checkerboard entirely.
    dc.AttachSurface(canvas.bits.data(), canvas.rows.data(), canvas.width, canvas.height);
    dc.FillRect(0, 0, canvas.width, canvas.height, 0xFF342822);
    dc.SetShadowColor(0xC8000000);
    int top = 0;
    for (const Sample& sample : samples) {
        const XRECT box{10, top + 4, 410, top + 46};
        dc.SetLine(1, 0xFF6C6C6C);
        dc.FrameRect(box.left, box.top, box.right - 1, box.bottom - 1);
        // Font size and colours are set again for each sample, so one sample's drawing cannot
        // carry over to the next.
        dc.SetFontSize(15);
        dc.SetTextColor(0xFFFFFFFF);
        dc.DrawText(sample.label, -1, box, sample.flags, 4);
        top += 50;
    }
    WriteSurfacePng(canvas.Pixels(), path);
}

// Every entry that decodes becomes ID.png, blitted with XBMP_MODE_COPY onto a checkerboard of its
// own size and released before the PNG is written, since only the canvas is needed after the blit.
// Entries that do not decode, gaps among them, are skipped without a message. The text sheet is
// drawn only when a third argument loads as a font.
int Render(const std::vector<std::string>& args) {
    if (args.size() < 2 || args.size() > 3) return Fail("render needs PACKAGE DIR [FONT]");
    UIB_READER reader;
    if (!reader.Open(args[0].c_str()) || !reader.IsOpen()) return Fail("cannot open package " + args[0]);
    if (!platform::CreateFolders(args[1])) return Fail("cannot create " + args[1]);
    for (int i = 0; i < reader.EntryCount(); ++i) {
        const XIMAGE* image = reader.Acquire(i, nullptr);
        if (!image) continue;
        Canvas canvas(image->width, image->height);
        BlitImage(*image, canvas.rows.data(), 0, 0, image->width, image->height, 0, 0, XBMP_MODE_COPY, 0);
        const std::string out = args[1] + "/" + std::to_string(i + 1) + ".png";
        reader.Release(i, nullptr);
        if (!WriteSurfacePng(canvas.Pixels(), out)) return Fail("cannot write " + out);
        std::printf("%s\n", out.c_str());
    }
    if (args.size() == 3) {
        if (!xdc::LoadFontFile(args[2].c_str())) return Fail("not a font: " + args[2]);
        RenderTextFlags(args[1] + "/text-flags.png");
        std::printf("%s/text-flags.png\n", args[1].c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Status 2 when no command is given and 1 for an unknown one; help and version are answered
    // before any package is opened, and the arguments after the command go to its handler.
    const char* usage =
        "usage: uibpack build MANIFEST OUTPUT [--sources DIR] [--no-names]\n"
        "       uibpack list PACKAGE\n"
        "       uibpack extract PACKAGE DIR\n"
        "       uibpack render PACKAGE DIR [FONT]\n"
        "       uibpack --help | --version\n";
    if (argc < 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    const std::string command = argv[1];
    // A negative fputs result becomes exit status 1.
    if (command == "--help" || command == "-h") return std::fputs(usage, stdout) < 0;
    if (command == "--version") return PrintNorvaleVersion("uibpack");
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "build") return Build(args);
    if (command == "list") return List(args);
    if (command == "extract") return Extract(args);
    if (command == "render") return Render(args);
    return Fail("unknown command " + command);
}
