// Paint benchmark on the real 900 x 600 surface with the real skin package and font:
//  (a) a full-surface paint: the main screen's background (title, header, content and
//      bottom images, 900 x 600 together), 40 lines of text in three sizes and 20
//      rounded gradient rectangles; median over many runs;
//      beside it the same scene drawn by cairo (a full clear, the same 20 gradient
//      rounded rectangles and the same 40 lines in the same font), and their ratio;
//  (b) decoding the whole skin package once, with three bitmaps on every image, and
//      the proof that each image was decoded once (one pixel block per entry, shared).
//
// build/bin/uikit_paint_bench [paint runs] [decode runs] [--png FILE]
#include <cairo-ft.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "uikit/HeadlessPresenter.h"
#include "uikit/Paths.h"
#include "uikit/Surface.h"
#include "uikit/UIB_READER.h"
#include "uikit/XBMP.h"
#include "uikit/XDC.h"

namespace {

UIB_READER g_skin;

// The program's hooks: image number N is package entry N - 1.
bool AcquireSkinImage(int id, XBMP* bitmap) {
    if (id == 0 || !bitmap) return false;
    XIMAGE* image = g_skin.Acquire(id - 1, bitmap);
    if (!image) return false;
    bitmap->m_image = *image;
    return true;
}
void ReleaseSkinImage(int id, XBMP* bitmap) {
    if (id != 0) g_skin.Release(id - 1, bitmap);
}

double Milliseconds(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// CPU time of this thread: less disturbed than the wall clock on a busy machine.
double CpuMilliseconds(const std::function<void()>& run) {
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    run();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    return static_cast<double>(end.tv_sec - start.tv_sec) * 1e3 + static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e6;
}

struct Summary {
    double min, median, p90, max;
};
Summary Summarise(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v[v.size() * 9 / 10], v.back()};
}
void Print(const char* what, const Summary& s, std::size_t runs) {
    std::printf("%-36s median %8.3f ms  (min %.3f, p90 %.3f, max %.3f; %zu runs)\n", what, s.median, s.min, s.p90,
                s.max, runs);
}

// The main screen's background, top to bottom: image id and y.
struct Band {
    int id, y;
};
constexpr Band kBackground[] = {{26, 0}, {23, 36}, {1, 128}, {6, 514}};

const char* const kLines[] = {
    "내비게이션 지도 업데이트 2024.02",
    "Navigation map update 2024.02 (12,345 MB)",
    "SD 카드를 확인하는 중입니다. 잠시만 기다려 주세요.",
    "Checking the SD card, please wait...",
    "다운로드 78% 완료 - 남은 시간 약 3분",
    "Vehicle: MLTN light truck, firmware 3.14.159",
};

class PaintScene {
public:
    PaintScene() {
        for (const Band& band : kBackground) {
            auto bitmap = std::make_unique<XBMP>();
            bitmap->SetSource(band.id, 0, 0, 0);
            bitmap->Load();
            background_.push_back(std::move(bitmap));
        }
    }
    bool Ready() const {
        return std::all_of(background_.begin(), background_.end(), [](const auto& b) { return b->IsLoaded(); });
    }

    void Paint() {
        BeginDraw();
        XDC* dc = GetSurfaceXDC();
        PaintBackground(dc);
        PaintRectangles(dc);
        PaintText(dc);
        EndDraw();
    }

    // One part alone, for the breakdown.
    void PaintOnly(void (PaintScene::*part)(XDC*)) {
        BeginDraw();
        (this->*part)(GetSurfaceXDC());
        EndDraw();
    }

    void PaintBackground(XDC* dc) {
        for (std::size_t k = 0; k < background_.size(); ++k)
            background_[k]->Draw(dc, 0, kBackground[k].y, 0, 0, XBMP_MODE_COPY);
    }

    void PaintRectangles(XDC* dc) {
        // 20 rounded gradient rectangles: four rows of five buttons and panels.
        for (int k = 0; k < 20; ++k) {
            const int x = 20 + (k % 5) * 174, y = 140 + (k / 5) * 90;
            const XRECT rect{x, y, x + 160, y + 70};
            dc->SetGradient(1, 1, 0, 0xFF867F7C, 0xFF342822, 0, 255);
            dc->SetGradientRange(y, y + 70);
            dc->SetLine(1.0, 0xFFE0E0E0);
            dc->RoundRect(rect, 0, 8, 8, 8, 8, 0xFF342822, 0, 1);
        }
    }

    void PaintText(XDC* dc) {
        // 40 lines of text in three sizes, two columns of twenty.
        static constexpr int kSizes[3] = {12, 16, 22};
        for (int k = 0; k < 40; ++k) {
            const int x = k < 20 ? 16 : 458, y = 8 + (k % 20) * 29;
            dc->SetFontSize(kSizes[k % 3]);
            dc->SetTextColor(k % 2 ? 0xFFFFFFFF : 0xFF40C0FF);
            dc->SetShadowColor(0x80000000);
            const char* text = kLines[k % std::size(kLines)];
            const XRECT rect{x, y, x + 430, y + 28};
            dc->DrawText(text, static_cast<int>(std::strlen(text)), rect, k % 5 == 0 ? unsigned{XDC_TEXT_SHADOW} : 0u, 0);
        }
    }

private:
    std::vector<std::unique_ptr<XBMP>> background_;
};

// The reference: the same scene drawn by cairo on a 900 x 600 RGB surface with the
// program's font file through FreeType. The background is a clear (cairo has no
// skin images), which costs about what copying the four background images does.
class CairoScene {
public:
    CairoScene() {
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 900, 600);
        cr_ = cairo_create(surface_);
        if (FT_Init_FreeType(&library_) == 0 && FT_New_Face(library_, ImagePath("\\iconc.uib"), 0, &face_) == 0)
            font_ = cairo_ft_font_face_create_for_ft_face(face_, 0);
        if (font_) cairo_set_font_face(cr_, font_);
    }
    ~CairoScene() {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
        if (font_) cairo_font_face_destroy(font_);
        if (face_) FT_Done_Face(face_);
        if (library_) FT_Done_FreeType(library_);
    }
    CairoScene(const CairoScene&) = delete;
    CairoScene& operator=(const CairoScene&) = delete;
    bool Ready() const { return font_ && cairo_status(cr_) == CAIRO_STATUS_SUCCESS; }
    void WritePng(const std::string& path) const { cairo_surface_write_to_png(surface_, path.c_str()); }

    void Paint() {
        cairo_set_source_rgb(cr_, 0.2, 0.2, 0.22);
        cairo_paint(cr_);
        for (int k = 0; k < 20; ++k) {
            const int x = 20 + (k % 5) * 174, y = 140 + (k / 5) * 90;
            RoundedPath(x, y, 160, 70, 8);
            cairo_pattern_t* ramp = cairo_pattern_create_linear(0, y, 0, y + 70);
            cairo_pattern_add_color_stop_rgb(ramp, 0, 0x7C / 255.0, 0x7F / 255.0, 0x86 / 255.0);
            cairo_pattern_add_color_stop_rgb(ramp, 1, 0x22 / 255.0, 0x28 / 255.0, 0x34 / 255.0);
            cairo_set_source(cr_, ramp);
            cairo_fill_preserve(cr_);
            cairo_pattern_destroy(ramp);
            cairo_set_source_rgb(cr_, 0.88, 0.88, 0.88);
            cairo_set_line_width(cr_, 1.0);
            cairo_stroke(cr_);
        }
        static constexpr int kSizes[3] = {12, 16, 22};
        for (int k = 0; k < 40; ++k) {
            const int x = k < 20 ? 16 : 458, y = 8 + (k % 20) * 29;
            cairo_set_font_size(cr_, kSizes[k % 3]);
            const char* text = kLines[k % std::size(kLines)];
            if (k % 5 == 0) {
                cairo_set_source_rgba(cr_, 0, 0, 0, 0.5);
                cairo_move_to(cr_, x + 1, y + 21);
                cairo_show_text(cr_, text);
            }
            if (k % 2) cairo_set_source_rgb(cr_, 1, 1, 1);
            else cairo_set_source_rgb(cr_, 1, 0.75, 0.25);
            cairo_move_to(cr_, x, y + 20);
            cairo_show_text(cr_, text);
        }
        cairo_surface_flush(surface_);
    }

private:
    void RoundedPath(double x, double y, double w, double h, double r) {
        constexpr double kPi = 3.14159265358979323846;
        cairo_new_sub_path(cr_);
        cairo_arc(cr_, x + w - r, y + r, r, -kPi / 2, 0);
        cairo_arc(cr_, x + w - r, y + h - r, r, 0, kPi / 2);
        cairo_arc(cr_, x + r, y + h - r, r, kPi / 2, kPi);
        cairo_arc(cr_, x + r, y + r, r, kPi, 3 * kPi / 2);
        cairo_close_path(cr_);
    }

    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    cairo_font_face_t* font_ = nullptr;
};

int PaintBenchmark(int runs, const char* pngPath) {
    HeadlessPresenter presenter;
    SetSurfaceWindow(&presenter);
    if (!CreateSurface(900, 600)) {
        std::fprintf(stderr, "no surface\n");
        return 1;
    }
    int status = 0;
    {
        PaintScene scene;
        if (!scene.Ready()) {
            std::fprintf(stderr, "the background images did not load\n");
            status = 1;
        } else {
            scene.Paint();  // the glyph cache fills on the first paint
            CairoScene reference;
            if (!reference.Ready()) {
                std::fprintf(stderr, "cairo could not set up its surface or the font\n");
                status = 1;
            }
            reference.Paint();
            // Both are timed in the same loop, one after the other, so a busy machine
            // slows both alike.
            std::vector<double> times, cpu, cairoCpu;
            for (int k = 0; k < runs; ++k) {
                times.push_back(Milliseconds([&] { scene.Paint(); }));
                cpu.push_back(CpuMilliseconds([&] { scene.Paint(); }));
                cairoCpu.push_back(CpuMilliseconds([&] { reference.Paint(); }));
            }
            Print("full-surface paint", Summarise(times), times.size());
            Print("full-surface paint, thread CPU", Summarise(cpu), cpu.size());
            Print("cairo reference, thread CPU", Summarise(cairoCpu), cairoCpu.size());
            std::printf("ratio to cairo: %.2f x\n", Summarise(cpu).median / Summarise(cairoCpu).median);
            const std::pair<const char*, void (PaintScene::*)(XDC*)> parts[] = {
                {"  background images only (CPU)", &PaintScene::PaintBackground},
                {"  20 gradient rectangles only (CPU)", &PaintScene::PaintRectangles},
                {"  40 lines of text only (CPU)", &PaintScene::PaintText}};
            for (const auto& [name, part] : parts) {
                std::vector<double> partCpu;
                for (int k = 0; k < std::max(1, runs / 4); ++k)
                    partCpu.push_back(CpuMilliseconds([&] { scene.PaintOnly(part); }));
                Print(name, Summarise(partCpu), partCpu.size());
            }
            std::vector<double> presented;
            for (int k = 0; k < std::max(1, runs / 4); ++k)
                presented.push_back(Milliseconds([&] {
                    scene.Paint();
                    PresentAll();
                }));
            Print("paint + present (headless copy)", Summarise(presented), presented.size());
            if (pngPath) {
                presenter.WritePng(pngPath);
                reference.WritePng(std::string(pngPath) + ".cairo.png");
                std::printf("frame written to %s, cairo's to %s.cairo.png\n", pngPath, pngPath);
            }
        }
    }
    DestroySurface();
    SetSurfaceWindow(nullptr);
    return status;
}

// Three bitmaps on every image of the package; all are loaded, then all unloaded, so
// every run decodes the whole package from the file once.
int DecodeBenchmark(int runs) {
    const int entries = g_skin.EntryCount();
    constexpr int kUsersPerImage = 3;
    std::vector<double> times;
    int status = 0;
    for (int run = 0; run < runs && status == 0; ++run) {
        std::vector<XBMP> bitmaps(static_cast<std::size_t>(entries * kUsersPerImage));
        times.push_back(Milliseconds([&] {
            for (std::size_t k = 0; k < bitmaps.size(); ++k) {
                bitmaps[k].SetSource(static_cast<int>(k) % entries + 1, 0, 0, 0);
                bitmaps[k].Load();
            }
        }));
        // A decode makes a new pixel block: one block per entry means one decode each.
        std::set<const unsigned char*> blocks;
        int loaded = 0;
        for (const XBMP& b : bitmaps)
            if (b.IsLoaded()) {
                ++loaded;
                blocks.insert(b.m_image.pixels);
            }
        int shared = 0;
        for (int e = 0; e < entries; ++e)
            if (g_skin.Entry(e)->refCount == kUsersPerImage) ++shared;
        if (run == 0)
            std::printf("%d bitmaps on %d images: %d loaded, %zu decodes (distinct pixel blocks), "
                        "%d entries with %d users each\n",
                        static_cast<int>(bitmaps.size()), entries, loaded, blocks.size(), shared, kUsersPerImage);
        if (loaded != static_cast<int>(bitmaps.size()) || static_cast<int>(blocks.size()) != entries ||
            shared != entries) {
            std::fprintf(stderr, "an image was decoded more than once or not at all\n");
            status = 1;
        }
        for (XBMP& b : bitmaps) b.Unload();
    }
    if (!times.empty()) Print("decode the whole package", Summarise(times), times.size());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    int paintRuns = 500, decodeRuns = 30;
    const char* pngPath = nullptr;
    std::vector<int> numbers;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--png") == 0 && k + 1 < argc)
            pngPath = argv[++k];
        else
            numbers.push_back(std::atoi(argv[k]));
    }
    if (numbers.size() > 0 && numbers[0] > 0) paintRuns = numbers[0];
    if (numbers.size() > 1 && numbers[1] > 0) decodeRuns = numbers[1];

    // The resources beside the executable, as the program finds them; the user folder
    // has no font of its own, so the package font "iconc.uib" is used.
    SetProgramFolder("/nonexistent-norvale-user-folder");
    SetResourceFolder(NORVALE_BIN_DIR "/KESTRA");
    SetImageSubfolder("\\IMAGE");
    InitFonts();
    if (!FontsLoaded()) {
        std::fprintf(stderr, "no font in %s\n", ImagePath(""));
        return 1;
    }
    const std::string package = ImagePath("\\vx2019.uib");
    double openMs = 0;
    bool opened = false;
    openMs = Milliseconds([&] { opened = g_skin.Open(package.c_str()); });
    if (!opened) {
        std::fprintf(stderr, "cannot open %s\n", package.c_str());
        return 1;
    }
    SetPackageHooks(AcquireSkinImage, ReleaseSkinImage);
    std::printf("package %s: %d entries, directory read in %.3f ms\n", package.c_str(), g_skin.EntryCount(), openMs);

    int status = DecodeBenchmark(decodeRuns);
    status |= PaintBenchmark(paintRuns, pngPath);

    SetPackageHooks(nullptr, nullptr);
    g_skin.Close();
    FreeFonts();
    ReleaseFolderSettings();
    return status;
}
