#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "uikit/XIMAGE.h"

class XBMP;

// Image type codes of package entries.
enum : std::int16_t { UIB_TYPE_BMP = 0, UIB_TYPE_PNG = 1, UIB_TYPE_JPEG = 3 };

inline constexpr int kUibUserSlots = 10;

// One directory entry with its decoded image, decoded while refCount is not 0.
struct UIB_ENTRY {
    std::uint32_t nameRef;
    std::int16_t type;
    std::int16_t refCount;
    std::uint32_t offset;
    std::uint32_t size;
    XIMAGE image;
    XBMP* users[kUibUserSlots];
};

// The skin package "vx2019.uib" (magic "UIB_1.2"): reads the directory once, keeps the
// file open and decodes an entry on its first Acquire; every further user shares the
// decoded image until the last one releases it.
//
// Folder mode: when the package path without its extension names an existing file or
// folder, images come from "<that folder>/<id>.png" (or .bmp) instead, where id is the
// entry index + 1; each requester then owns its own copy.
class UIB_READER {
public:
    UIB_READER() = default;
    ~UIB_READER() { Close(); }
    UIB_READER(const UIB_READER&) = delete;
    UIB_READER& operator=(const UIB_READER&) = delete;

    bool Open(const char* path);
    void Close();
    XIMAGE* Acquire(int index, XBMP* requester);
    void Release(int index, XBMP* requester);
    int GetEntryType(int index) const;

    bool IsOpen() const { return m_hFile != nullptr; }
    bool InFolderMode() const { return m_folder[0] != '\0'; }
    int EntryCount() const { return m_nEntries; }
    const UIB_ENTRY* Entry(int index) const;
    const std::vector<unsigned char>& DataBlock() const { return m_data; }

    std::uint32_t m_header1 = 0;
    std::uint32_t m_header2 = 0;
    std::uint32_t m_dataOffset = 0;
    std::uint32_t m_dataSize = 0;

private:
    struct FileClose {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    bool ReadDirectory();
    bool Seek(std::uint64_t position);
    bool ReadExactly(void* target, std::size_t size);
    bool Decode(UIB_ENTRY& entry);
    void Record(UIB_ENTRY& entry, XBMP* requester);
    XIMAGE* AcquireFromFolder(int index);

    std::int32_t m_nEntries = 0;
    std::vector<UIB_ENTRY> m_pEntries;
    std::vector<unsigned char> m_data;
    // Users beyond the ten slots: not in `users`, but still reset by Close.
    std::vector<std::pair<int, XBMP*>> m_extraUsers;
    std::unique_ptr<std::FILE, FileClose> m_hFile;
    std::uint64_t m_fileSize = 0;
    char m_folder[300] = {};
    char m_imageName[32] = {};
    XIMAGE m_folderImage{};
};
