/*
 * Runs the download-folder chooser as a modal window. DoModal opens the frame, builds the buttons
 * and the list, lists the start folder, then runs the host's loop until End sets m_done. OnInput
 * sends mouse presses to the list before the buttons, hands keys to OnKey and asks for a repaint
 * after each event, and Paint redraws the whole dialog each time. Each list row carries a key that
 * OpenRow maps back to the ".." row or to an index into m_subFolders, and OpenFolder rebuilds that
 * vector and the rows together. m_chosen is set only on IDOK, and AskDownloadFolder reads it from
 * there.
 */
#include "update/FolderChooserDialog.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "frame/AppContext.h"
#include "frame/CMessageBoxDlg.h"
#include "frame/CRegistry.h"
#include "frame/CopyText.h"
#include "frame/PlainLook.h"
#include "frame/Log.h"
#include "frame/StartupSettings.h"
#include "platform/VirtualKeys.h"

namespace {

using namespace plain;
// Rows the list shows at once; at 22 pixels a row they also set the list's height.
constexpr int kListRows = 10;
constexpr unsigned kLeftMiddle = XDC_TEXT_VCENTER | XDC_TEXT_SINGLELINE;
constexpr unsigned kCentred = XDC_TEXT_CENTER | XDC_TEXT_VCENTER | XDC_TEXT_SINGLELINE;
constexpr int kParentKey = 1;  // the ".." row; sub-folder i has the key i + 2

// The folder itself when it exists, else the nearest one above it, else "/".
std::string ExistingFolder(const std::string& path) {
    // An empty path starts the search from the root.
    std::filesystem::path folder = path.empty() ? "/" : path;
    std::error_code ec;
    // Climbs until a folder exists; the root is its own parent, which ends the climb. For example,
    // "/a/b/c" with only "/a" present gives "/a".
    while (!std::filesystem::is_directory(folder, ec) && folder.has_parent_path() && folder != folder.parent_path())
        folder = folder.parent_path();
    // Checked again because the climb can stop on a path with no parent that is not a folder, such
    // as a relative "x"; that case falls back to "/".
    return std::filesystem::is_directory(folder, ec) ? folder.string() : "/";
}

// Avoids a doubled separator at the root: Joined("/", "home") gives "/home", while
// Joined("/media", "sd") gives "/media/sd".
std::string Joined(const std::string& folder, const std::string& name) {
    return folder.size() > 0 && folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

FolderChooserDialog::FolderChooserDialog() : UI_VW(0) {}

// The window goes before the widgets it shows.
FolderChooserDialog::~FolderChooserDialog() { m_frame.Close(); }

// Without a host or an opened frame the dialog never shows, and DoModal then returns IDCANCEL.
bool FolderChooserDialog::InitDialog() {
    platform::WindowHost* host = platform::WindowHost::Current();
    if (!host) return false;
    platform::WindowOptions options;
    options.title = kFolderChooserTitle;
    options.width = kWidth;
    options.height = kHeight;
    // Only the caption strip drags the window.
    options.dragStrip = platform::HostRect{0, 0, kWidth, kCaptionHeight};
    options.modal = true;
    if (!m_frame.Open(options, this)) return false;
    CreateControls();
    return true;
}

void FolderChooserDialog::CreateControls() {
    m_cc.Setup(this, 0);
    m_cc.SetExclusiveFocus(false);
    constexpr int kButtonWidth = 100, kButtonHeight = 30, kButtonsY = kHeight - 45;
    const struct {
        int id;
        const char* text;
        int x;
        bool isDefault;
    } buttons[] = {{kOkButton, "확 인", kWidth - 230, true}, {kCancelButton, "취 소", kWidth - 120, false}};
    for (const auto& b : buttons) {
        const int index =
            m_cc.AddItemAt(b.id, 0, UI_VISIBLE | UI_ENABLED, b.x, kButtonsY, kButtonWidth, kButtonHeight, 0, kFontSize);
        m_cc.SetItemText(index, b.text, nullptr, kCentred, 0, 4);
        ApplyPlainButtonLook(m_cc.GetItem(index), b.isDefault);
    }
    m_list.Setup(this, kFolderList, false);
    // The list sits under the line where Paint writes the current folder (caption + 10 to caption
    // + 36), and it is kListRows rows of 22 pixels high.
    ApplyPlainListLook(&m_list, XRECT{16, kCaptionHeight + 44, kWidth - 16, kCaptionHeight + 44 + kListRows * 22},
                       kListRows);
    AddKeyStops();
}

// Cleared first so the stops are never doubled; Tab order follows the order they are added: the
// list, then the buttons.
void FolderChooserDialog::AddKeyStops() {
    m_keys.Clear();
    m_keys.AddList(&m_list, [this] {
        // Reached by keyboard with no row chosen, the list takes its first one.
        if (m_list.GetFocusedRow() < 0 && m_list.RowCount() > 0) m_list.SelectRow(0);
    });
    m_keys.AddButtons(&m_cc);
    m_keys.SetDefault(&m_cc, kOkButton);
    m_keys.SetRepaint([](UICC*) {});  // the whole dialog is painted after every key
}

void FolderChooserDialog::OnKey(int key) {
    switch (key) {
        case platform::VK_ESCAPE: End(IDCANCEL); return;
        case platform::VK_UP:
        case platform::VK_DOWN: {
            // A list with no focused row reports -1, so both arrows land on row 0: max(0, -1 - 1)
            // and -1 + 1. Past the last row nothing changes.
            const int row = std::max(0, m_list.GetFocusedRow() + (key == platform::VK_UP ? -1 : 1));
            if (row < m_list.RowCount()) m_list.SelectRow(row);
            return;
        }
        case platform::VK_RETURN:
            // Opening a folder rebuilds every row, so the first row is selected afterwards;
            // another Enter then goes one level deeper.
            if (m_keys.ListFocused(&m_list) && m_list.GetFocusedRow() >= 0) {
                OpenRow(m_list.GetFocusedRowKey());
                if (m_list.RowCount() > 0) m_list.SelectRow(0);
                return;
            }
            // Enter that no key stop takes acts as the OK button.
            if (!m_keys.KeyDown(key)) End(IDOK);
            return;
        default: m_keys.KeyDown(key); return;
    }
}

void FolderChooserDialog::OpenFolder(const std::string& folder) {
    m_folder = ExistingFolder(folder);
    m_subFolders.clear();
    std::error_code ec;
    // Listing stops at the first error and keeps whatever was read until then.
    for (std::filesystem::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        const std::string name = it->path().filename().string();
        // Names starting with "." are hidden; an entry whose type cannot be read counts as no
        // folder.
        if (!name.empty() && name[0] != '.' && it->is_directory(typeError)) m_subFolders.push_back(name);
    }
    // A plain byte sort, so capital letters come before small ones.
    std::sort(m_subFolders.begin(), m_subFolders.end());
    m_list.ClearRows();
    // At the root there is no folder above, so no ".." row.
    if (m_folder != "/") m_list.AddRow(kParentKey, "..");
    for (std::size_t i = 0; i < m_subFolders.size(); ++i)
        m_list.AddRow(static_cast<int>(i) + 2, m_subFolders[i].c_str());
}

// Keys that no longer match a sub-folder are ignored. The parent of "/media" is "/".
void FolderChooserDialog::OpenRow(int key) {
    if (key == kParentKey) {
        OpenFolder(std::filesystem::path(m_folder).parent_path().string());
    } else if (key >= 2 && key - 2 < static_cast<int>(m_subFolders.size())) {
        OpenFolder(Joined(m_folder, m_subFolders[static_cast<std::size_t>(key) - 2]));
    }
}

void FolderChooserDialog::End(int result) {
    // Any result but IDOK leaves m_chosen empty.
    m_chosen = result == IDOK ? m_folder : std::string();
    UI_VW::m_result = result;
    m_done = true;
}

int FolderChooserDialog::OnCommand(int id, int code, std::intptr_t) {
    if (id == kFolderList && (code == UI_LIST_ROW_CLICKED || code == UI_LIST_ROW_ACTIVATED)) {
        // Opened once the list has finished with the click.
        m_rowToOpen = m_list.GetFocusedRowKey();
        return 1;
    }
    if (code != UI_NOTIFY_CLICKED) return 0;
    if (id == kOkButton) End(IDOK);
    if (id == kCancelButton) End(IDCANCEL);
    return 1;
}

void FolderChooserDialog::OnInput(const platform::InputEvent& event) {
    platform::WindowHost* host = platform::WindowHost::Current();
    switch (event.kind) {
        case platform::InputKind::LeftDown:
            // Capture makes the button release arrive even when it happens outside the window.
            host->SetCapture(m_frame.Id());
            // The buttons see the press only when the list does not take it.
            if (!m_list.MouseDown(event.x, event.y)) m_cc.MouseDown(event.x, event.y);
            break;
        case platform::InputKind::LeftUp:
            host->ReleaseCapture();
            m_rowToOpen = 0;
            if (!m_list.MouseUp(event.x, event.y)) m_cc.MouseUp(event.x, event.y);
            // The folder opens here, after MouseUp has returned, because OpenFolder clears the
            // rows the list was still working on.
            if (m_rowToOpen != 0) OpenRow(m_rowToOpen);
            // Drops the buttons' focus and pressed marks after each release so no button stays
            // drawn as pressed.
            m_cc.ClearItemFlags(UI_FOCUSED | UI_PRESS_SHIFT);
            break;
        case platform::InputKind::Wheel:
            if (event.delta > 0) m_list.LineUp();
            if (event.delta < 0) m_list.LineDown();
            break;
        case platform::InputKind::KeyDown: OnKey(event.key); break;
        default: break;
    }
    // The repaint is asked for only while the window is still there.
    if (host->Exists(m_frame.Id())) host->RequestPaint(m_frame.Id());
}

// The drawing order matters: frame, folder path, list, focus ring over the list, buttons, and then
// the whole buffer is presented.
void FolderChooserDialog::Paint() {
    PaintDialogFrame(m_frame.Dc(), kWidth, kHeight, kCaptionHeight, kFolderChooserTitle);
    m_frame.Dc().SetFontSize(kFontSize);
    m_frame.Dc().DrawText(m_folder.c_str(), -1, XRECT{16, kCaptionHeight + 10, kWidth - 16, kCaptionHeight + 36}, kLeftMiddle, 0);
    m_list.PaintAll(&m_frame.Dc());
    if (m_keys.ListFocused(&m_list)) PaintFocusRing(m_frame.Dc(), m_list.m_listRect, kAccent);
    m_cc.PaintAll(&m_frame.Dc());
    if (platform::WindowHost* host = platform::WindowHost::Current())
        host->Present(m_frame.Id(), m_frame.Pixels(),
                      platform::HostRect{0, 0, kWidth, kHeight});
}

void FolderChooserDialog::OnPaint() { Paint(); }

int FolderChooserDialog::DoModal(const std::string& start) {
    m_done = false;
    // Preset so that every early return and a host loop that ends without End report a cancel.
    UI_VW::m_result = IDCANCEL;
    if (!InitDialog()) return IDCANCEL;
    OpenFolder(start);
    platform::WindowHost* host = platform::WindowHost::Current();
    // Draws once straight away; the request that follows repaints from within the loop.
    host->PaintNow(m_frame.Id());
    host->RequestPaint(m_frame.Id());
    // A loop that ends without m_done (RunUntil false) counts as a cancel, whatever End stored.
    if (!host->RunUntil([this] { return m_done; })) UI_VW::m_result = IDCANCEL;
    m_frame.Close();
    return UI_VW::m_result;
}

bool AskDownloadFolder(const std::string& current, std::string& chosen) {
    FolderChooserDialog dialog;
    // On cancel `chosen` is left untouched.
    if (dialog.DoModal(current) != IDOK) return false;
    chosen = dialog.m_chosen;
    return true;
}

void StoreDownloadFolder(const std::string& folder) {
    AppContext& context = *GetAppContext();
    // Cut to at most 511 characters before the copy into the context.
    std::string path = folder.substr(0, 511);
    // "/" on its own is kept, and "/media/sd/" becomes "/media/sd".
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    CopyText(context.m_downloadPath, path);
    DebugLog("%s[%d]", context.m_downloadPath, __LINE__);
    np_VX::CRegistry key;
    // When the settings key cannot be opened, the context still holds the new folder but the
    // setting is not written.
    if (key.OpenForWrite(np_VX::HKEY_CURRENT_USER_ROOT, kSettingsKey)) key.WriteString("DOWNLOAD_PATH", context.m_downloadPath);
}
