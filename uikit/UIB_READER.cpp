/*
 * Reads a skin package. Open either enters folder mode, when the path without its extension
 * exists, or opens the file and has ReadDirectory parse the 28-byte header, the entry table and an
 * optional data block. Acquire decodes an entry on its first use and counts users, recording ten
 * requesters in the entry's slots and any more in m_extraUsers. Release counts down and frees the
 * image at zero. Close tells every recorded XBMP to Forget. In folder mode each Acquire decodes
 * anew into the single m_folderImage.
 */
#include "uikit/UIB_READER.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "uikit/BmpFormat.h"
#include "uikit/ImageDecoders.h"
#include "uikit/Paths.h"
#include "uikit/XBMP.h"

namespace {

constexpr char kMagic[8] = "UIB_1.2";
constexpr std::size_t kHeaderSize = 28;

// The package path without its extension; empty when the last '.' belongs to a
// folder name rather than to the file name.
std::string StemOf(const char* path) {
    // Example: "skin/a.uib" gives "skin/a"; "dir.v/file" and a path with no dot give an empty
    // stem.
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::max(std::strrchr(path, '/'), std::strrchr(path, '\\'));
    if (!dot || (slash && dot < slash)) return {};
    return std::string(path, dot);
}

std::string NativePath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

}  // namespace

bool UIB_READER::Open(const char* path) {
    if (!path) return false;
    const std::string stem = StemOf(path);
    // The stem must fit m_folder with its terminator. Folder mode returns without opening the
    // file.
    if (!stem.empty() && stem.size() < sizeof m_folder && FileExists(NativePath(stem).c_str())) {
        std::snprintf(m_folder, sizeof m_folder, "%s", stem.c_str());
        return true;
    }
    m_folder[0] = '\0';
    // A file already open is kept as it is: a second Open returns true without rereading the
    // directory.
    if (m_hFile) return true;

    m_hFile.reset(std::fopen(NativePath(path).c_str(), "rb"));
    if (!m_hFile) return false;
    if (!ReadDirectory()) {
        Close();
        return false;
    }
    return true;
}

bool UIB_READER::ReadDirectory() {
    if (std::fseek(m_hFile.get(), 0, SEEK_END) != 0) return false;
    const long end = std::ftell(m_hFile.get());
    if (end < 0 || std::fseek(m_hFile.get(), 0, SEEK_SET) != 0) return false;
    m_fileSize = static_cast<std::uint64_t>(end);

    char magic[8];
    // strncmp over 8 bytes also compares kMagic's terminating zero, so the eighth byte must be 0.
    if (!ReadExactly(magic, sizeof magic) || std::strncmp(magic, kMagic, sizeof magic) != 0) return false;
    unsigned char words[20];
    if (!ReadExactly(words, sizeof words)) return false;
    // Five little-endian 32-bit words follow the 8-byte magic; 8 + 20 is kHeaderSize.
    m_header1 = ReadLe32(words);
    m_header2 = ReadLe32(words + 4);
    const std::uint32_t count = ReadLe32(words + 8);
    m_dataOffset = ReadLe32(words + 12);
    m_dataSize = ReadLe32(words + 16);

    // Nothing larger than the file itself can be in it.
    const std::size_t entrySize = m_dataSize ? 16 : 12;
    if (count > INT32_MAX || std::uint64_t{count} * entrySize > m_fileSize - kHeaderSize ||
        m_dataSize > m_fileSize)
        return false;
    std::vector<unsigned char> directory;
    try {
        directory.resize(count * entrySize);
        m_pEntries.assign(count, UIB_ENTRY{});
        m_data.assign(m_dataSize, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!ReadExactly(directory.data(), directory.size())) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char* d = directory.data() + i * entrySize;
        UIB_ENTRY& entry = m_pEntries[i];
        if (m_dataSize) {
            entry.nameRef = ReadLe32(d);
            d += 4;
        }
        // The two bytes after the type are skipped; offset and size follow at +4 and +8.
        entry.type = static_cast<std::int16_t>(ReadLe16(d));
        entry.offset = ReadLe32(d + 4);
        entry.size = ReadLe32(d + 8);
    }
    m_nEntries = static_cast<std::int32_t>(count);
    if (m_dataSize && (!Seek(m_dataOffset) || !ReadExactly(m_data.data(), m_dataSize))) return false;
    return true;
}

void UIB_READER::Close() {
    if (!m_hFile) return;
    // Only entries with a nonzero refCount hold an image and users.
    for (UIB_ENTRY& entry : m_pEntries) {
        if (entry.refCount == 0) continue;
        for (XBMP*& user : entry.users)
            if (user) user->Forget();
        FreeImage(entry.image);
    }
    for (auto& [index, user] : m_extraUsers) user->Forget();
    m_extraUsers.clear();
    m_hFile.reset();
    m_pEntries.clear();
    m_pEntries.shrink_to_fit();
    m_data.clear();
    m_data.shrink_to_fit();
    m_nEntries = 0;
}

const UIB_ENTRY* UIB_READER::Entry(int index) const {
    return index >= 0 && index < m_nEntries ? &m_pEntries[static_cast<std::size_t>(index)] : nullptr;
}

int UIB_READER::GetEntryType(int index) const {
    const UIB_ENTRY* entry = Entry(index);
    return entry ? entry->type : -1;
}

XIMAGE* UIB_READER::Acquire(int index, XBMP* requester) {
    // In folder mode the file and the reference counts are not used.
    if (InFolderMode()) return AcquireFromFolder(index);
    if (!m_hFile || index < 0 || index >= m_nEntries) return nullptr;
    UIB_ENTRY& entry = m_pEntries[static_cast<std::size_t>(index)];
    if (entry.refCount == 0 && !Decode(entry)) return nullptr;
    // At INT16_MAX users the call fails instead of overflowing the count.
    if (entry.refCount == INT16_MAX) return nullptr;
    // The same requester acquiring twice takes two slots.
    Record(entry, requester);
    ++entry.refCount;
    return &entry.image;
}

void UIB_READER::Record(UIB_ENTRY& entry, XBMP* requester) {
    for (XBMP*& user : entry.users) {
        if (!user) {
            user = requester;
            return;
        }
    }
    // The entry's index is recovered from its position in the vector.
    if (requester) m_extraUsers.emplace_back(static_cast<int>(&entry - m_pEntries.data()), requester);
}

bool UIB_READER::Decode(UIB_ENTRY& entry) {
    XIMAGE image{};
    if (!Seek(entry.offset)) return false;
    // Seek has already rejected offsets beyond the file, so this subtraction cannot wrap.
    const std::uint64_t available = m_fileSize - entry.offset;
    switch (entry.type) {
        case UIB_TYPE_PNG:
        case UIB_TYPE_JPEG: {
            if (entry.size > available) return false;
            std::vector<unsigned char> buffer;
            try {
                buffer.resize(entry.size);
            } catch (const std::bad_alloc&) {
                return false;
            }
            if (!ReadExactly(buffer.data(), buffer.size())) return false;
            const bool ok = entry.type == UIB_TYPE_PNG ? DecodePng(buffer.data(), buffer.size(), image)
                                                       : DecodeJpeg(buffer.data(), buffer.size(), image);
            if (!ok) return false;
            break;
        }
        case UIB_TYPE_BMP: {
            // A BMP is sized from its header, not from entry.size. LoadBmp reads the rest through
            // the callback, limited to the bytes left in the file.
            unsigned char probe[kBmpProbeSize];
            if (available < sizeof probe || !ReadExactly(probe, sizeof probe)) return false;
            auto readRest = [this](unsigned char* target, std::size_t size) { return ReadExactly(target, size); };
            if (!LoadBmp(probe, available - sizeof probe, readRest, image)) return false;
            break;
        }
        default: return false;
    }
    // The image is stored only on success, so a failed decode leaves refCount at 0 and the next
    // Acquire tries again.
    entry.image = image;
    return true;
}

void UIB_READER::Release(int index, XBMP* requester) {
    if (InFolderMode()) {
        // In folder mode the requester's own image is freed and the index is ignored.
        if (requester) FreeImage(requester->m_image);
        return;
    }
    if (index < 0 || index >= m_nEntries) return;
    UIB_ENTRY& entry = m_pEntries[static_cast<std::size_t>(index)];
    if (entry.refCount <= 0) return;
    const bool last = --entry.refCount == 0;
    if (last) FreeImage(entry.image);
    for (XBMP*& user : entry.users)
        if (last || user == requester) user = nullptr;
    std::erase_if(m_extraUsers, [&](const auto& extra) {
        return extra.first == index && (last || extra.second == requester);
    });
}

XIMAGE* UIB_READER::AcquireFromFolder(int index) {
    // The id is index + 1, so index 0 looks for "<folder>/1.png", then "1.bmp". A PNG that exists
    // but fails to decode does not fall back to the BMP.
    std::snprintf(m_imageName, sizeof m_imageName, "%d", index + 1);
    m_folderImage = XIMAGE{};
    const std::string base = NativePath(std::string(m_folder) + "/" + m_imageName);
    const std::string png = base + ".png", bmp = base + ".bmp";
    if (FileExists(png.c_str())) {
        if (!DecodePngFile(png.c_str(), m_folderImage)) return nullptr;
    } else if (!FileExists(bmp.c_str()) || !DecodeBmpFile(bmp.c_str(), m_folderImage)) {
        return nullptr;
    }
    return &m_folderImage;
}

bool UIB_READER::Seek(std::uint64_t position) {
    // ftell confirms the stream really reached the position.
    if (position > m_fileSize || std::fseek(m_hFile.get(), static_cast<long>(position), SEEK_SET) != 0) return false;
    return std::ftell(m_hFile.get()) == static_cast<long>(position);
}

bool UIB_READER::ReadExactly(void* target, std::size_t size) {
    // A zero-size read succeeds without calling fread.
    return size == 0 || std::fread(target, 1, size, m_hFile.get()) == size;
}
