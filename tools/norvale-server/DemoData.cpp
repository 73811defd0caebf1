/*
 * Builds a demo data folder the same way every time. MakeDemoData walks the vehicle table: it
 * groups submodels under their model in models.json, maps each vehicle key to its update id in
 * both channel files, and calls MakeUpdate and MakePicture for each vehicle. MakeUpdate writes
 * update.json and then a file tree. The file names come from UpdatePaths, and the contents come
 * from the xorshift generator seeded by each path and the update id. The requested byte total is
 * split across the update trees.
 */
#include "DemoData.h"

#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "PngWriter.h"

namespace fs = std::filesystem;

namespace {

// One row of the catalogue: the model code and names for models.json, the key that names its
// picture and channel entry, and the update id it is given.
struct Vehicle {
    const char* model;
    const char* modelName;
    const char* submodel;
    const char* name;
    const char* year;
    int generation;
    const char* key;
    int updateId;
    std::uint8_t r, g, b;  // body colour of the picture
};

const Vehicle kVehicles[] = {
    {"TF", "드라본", "STD_H", "드라본 텔레웨이브", "2024", 2, "TF_H_dravon_telewave", 236, 200, 40, 40},
    {"TF", "드라본", "STD_M", "드라본", "2023", 1, "TF_M_dravon", 237, 220, 90, 60},
    {"RW", "알타이르", "STD_H", "알타이르 텔레웨이브", "2024", 3, "RW_H_altair_telewave", 238, 40, 90, 190},
    {"RW", "알타이르", "STD_M", "알타이르", "2022", 2, "RWKE_M_altair", 239, 70, 130, 210},
    {"TD", "코르보", "STD_M", "코르보", "2023", 1, "TD_M_corvo", 240, 40, 150, 80},
    {"MLRB", "엘미라 일렉트릭", "STD_M", "엘미라 일렉트릭", "2024", 1, "MLRB_M_elmira_electric", 241, 240, 190, 30},
    {"MLTN", "엘미라", "STD_M", "엘미라", "2021", 2, "MLTN_M_elmira", 242, 150, 150, 150},
    {"TB", "브라바", "STD_M24", "브라바 24V", "2023", 2, "TB_M_brava_24V", 243, 110, 60, 160},
    {"TB", "브라바", "STD_M12", "브라바 12V", "2023", 2, "TB_M_brava_12V", 244, 140, 90, 190},
};

constexpr int kStagingId = 245;                          // a newer map for TB_M_brava_12V
constexpr std::int64_t kBaseTime = 1707868800;           // 2024-02-14 00:00:00 UTC

// A small deterministic generator (xorshift64*), so every run writes the same bytes.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    std::uint64_t Next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1DULL;
    }
    // The top 53 bits of Next() divided by 2^53 give a double in [0, 1).
    double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }

private:
    std::uint64_t state_;
};

// Hashes each byte with an xor and then a multiply, giving every file name its own seed value.
std::uint64_t HashText(const std::string& text) {
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ULL;
    return h;
}

bool WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

std::string ToText(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value) + "\n";
}

bool WriteRandomFile(const fs::path& path, std::uint64_t size, std::uint64_t seed) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    Random random(seed);
    // Most demo files are small: draw only the words a block needs (the bytes stay the
    // same), which keeps make-demo quick in the sanitizer builds too.
    std::vector<std::uint64_t> block(std::min<std::uint64_t>(1 << 16, (size + 7) / 8));
    while (size > 0 && out) {
        const std::uint64_t n = std::min<std::uint64_t>(size, block.size() * sizeof(std::uint64_t));
        // Whole words are drawn even for a partial last chunk: 20 bytes draw 3 words and write 20
        // of their 24 bytes. Only the final chunk can be partial, so the byte stream is the same
        // whatever the block size.
        for (std::uint64_t i = 0; i < (n + 7) / 8; ++i) block[i] = random.Next();
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
        size -= n;
    }
    return static_cast<bool>(out.flush());
}

void SetTime(const fs::path& path, std::int64_t unixSeconds) {
    auto sys = std::chrono::system_clock::time_point(std::chrono::seconds(unixSeconds));
    std::error_code ec;
    fs::last_write_time(path, std::chrono::file_clock::from_sys(sys), ec);
}

// The file names of one update: map and firmware trees with nested folders, an empty
// file and names with spaces, "#", "&", "%" and Korean letters.
std::vector<std::string> UpdatePaths(Random& random) {
    std::vector<std::string> paths = {
        "map/NAVI/VX/CONFIG/empty.cfg",
        "map/NAVI/VX/DATA/KOR/POI/poi name #1 & 50%.dat",
        "map/NAVI/VX/DATA/KOR/VOICE/안내음성_01.wav",
        "map/NAVI/VX/DATA/KOR/VOICE/안내음성_02.wav",
        "firmware/QRTZ_Navi.apk",
        "firmware/KAVUPLUS/lib/libnavi.so",
        "firmware/KAVUPLUS_M/lib/libmap.so",
        "firmware/DATA/setting/default.ini",
    };
    const char* mapDirs[] = {"map/NAVI/VX/DATA/KOR/ROAD", "map/NAVI/VX/DATA/KOR/POI", "map/NAVI/VX/DATA/KOR/RENDER/L1",
                             "map/NAVI/VX/DATA/KOR/RENDER/L2", "map/NAVI/VX/DATA/KOR/SAFETY"};
    const char* fwDirs[] = {"firmware/zr2_6/bin", "firmware/zr2_6/etc/init", "firmware/KAVUPLUS/res/img",
                            "firmware/DATA/font"};
    // Adds 22 to 29 map parts and 8 firmware modules after the 8 fixed names, giving 38 to 45
    // paths in all, each drawn from the id-seeded generator.
    int count = 22 + static_cast<int>(random.Next() % 8);
    for (int i = 0; i < count; ++i) {
        const char* dir = mapDirs[random.Next() % 5];
        paths.push_back(std::string(dir) + "/part_" + std::to_string(i) + ".dat");
    }
    for (int i = 0; i < 8; ++i) paths.push_back(std::string(fwDirs[random.Next() % 4]) + "/module_" + std::to_string(i) + ".bin");
    return paths;
}

bool MakeUpdate(const fs::path& folder, const Vehicle& v, int id, const std::string& map, std::uint64_t budget) {
    fs::path base = folder / "updates" / std::to_string(id);
    // The old map and firmware trees are removed first, so no file from an earlier run stays in
    // the tree.
    fs::remove_all(base / "map");
    fs::remove_all(base / "firmware");
    Json::Value update;
    update["id"] = id;
    update["model"] = v.model;
    update["submodel"] = v.submodel;
    update["description"] = v.key;
    // For model "TF", submodel "STD_H" and id 236 this gives "TF.24.2.14.6.STD_H"; the app version
    // below becomes "1.4.5", since 236 % 7 is 5.
    update["firmware"] = std::string(v.model) + ".24.2.14." + std::to_string(id % 10) + "." + v.submodel;
    update["map"] = map;
    update["app"] = "1.4." + std::to_string(id % 7);
    update["issue_date"] = "2024-02-14";
    update["notice_url"] = "/guide/update_car.html";
    update["status"] = "released";
    if (!WriteText(base / "update.json", ToText(update))) return false;

    // Drawing order decides the output. The paths come first, then the weights, then the remainder
    // pick, so reordering these steps would change every file.
    Random random(static_cast<std::uint64_t>(id));
    std::vector<std::string> paths = UpdatePaths(random);
    std::string versionSet = "{\"map_data_version\":\"" + map + "\"}";
    // map_version.set is written apart from the list, so its bytes come off the budget first and
    // the tree totals the budget exactly. A budget smaller than that file leaves every listed file
    // empty.
    budget = budget > versionSet.size() ? budget - versionSet.size() : 0;
    // Heavy-tailed sizes: most files small, a few large; the first file stays empty.
    std::vector<double> weights(paths.size());
    double sum = 0;
    for (size_t i = 1; i < paths.size(); ++i) sum += weights[i] = std::pow(random.Unit(), 4.0);
    std::vector<std::uint64_t> sizes(paths.size(), 0);
    std::uint64_t used = 0;
    for (size_t i = 1; i < paths.size(); ++i) used += sizes[i] = static_cast<std::uint64_t>(budget * weights[i] / sum);
    // Truncation leaves a few bytes over. With a budget of 10 and three equal weights, each file
    // gets 3 and used is 9; the 1 byte left goes to one file picked from index 1 upward.
    sizes[1 + (random.Next() % (paths.size() - 1))] += budget - used;

    // Update 236 is stamped 236 hours after kBaseTime, and its i-th file i minutes after that.
    std::int64_t time = kBaseTime + id * 3600;
    for (size_t i = 0; i < paths.size(); ++i) {
        fs::path path = base / fs::path(paths[i]);
        // The seed mixes the path's hash with the id, so the same path holds different bytes in
        // different updates.
        if (!WriteRandomFile(path, sizes[i], HashText(paths[i]) ^ static_cast<std::uint64_t>(id))) return false;
        SetTime(path, time + static_cast<std::int64_t>(i) * 60);
    }
    fs::path set = base / "map/NAVI/VX/DATA/KOR/map_version.set";
    if (!WriteText(set, versionSet)) return false;
    SetTime(set, time);
    return true;
}

// A side view of a truck in the family's colour, small enough for the selection
// screen's picture area (258 x 200).
bool MakePicture(const fs::path& path, const Vehicle& v) {
    const int w = 256, h = 144;
    std::vector<std::uint8_t> rgb(w * h * 3);
    auto put = [&](int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        std::uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
        p[0] = r, p[1] = g, p[2] = b;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A vertical gradient from 235 at the top to 207 at row 143. Blue is 10 higher, and at
            // these values it never reaches the 255 cap.
            auto shade = static_cast<std::uint8_t>(235 - y / 5);
            put(x, y, shade, shade, static_cast<std::uint8_t>(shade + 10 > 255 ? 255 : shade + 10));
        }
    auto box = [&](int x0, int y0, int x1, int y1, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) put(x, y, r, g, b);
    };
    box(24, 40, 168, 104, v.r, v.g, v.b);                                                          // cargo body
    box(172, 56, 232, 104, static_cast<std::uint8_t>(v.r / 2 + 60), static_cast<std::uint8_t>(v.g / 2 + 60),
        static_cast<std::uint8_t>(v.b / 2 + 60));                                                  // cab
    box(188, 62, 226, 80, 180, 220, 240);                                                          // window
    for (int cx : {56, 136, 204}) {
        for (int y = -14; y <= 14; ++y)
            for (int x = -14; x <= 14; ++x)
                if (x * x + y * y <= 14 * 14) put(cx + x, 108 + y, x * x + y * y <= 36 ? 160 : 30, 30, 30);
    }
    box(0, 122, w, 125, 90, 90, 90);  // road
    fs::create_directories(path.parent_path());
    return WritePng(path.string(), w, h, rgb);
}

const char kGuidePage[] = R"(<!DOCTYPE html>
<html lang="ko">
<head><meta charset="utf-8"><title>노르베일 차량 업데이트 안내</title></head>
<body>
<h1>차량 내비게이션 업데이트 안내</h1>
<ol>
<li>업데이트가 끝난 SD 카드를 PC에서 안전하게 제거합니다.</li>
<li>차량의 시동을 켠 상태에서 SD 카드를 내비게이션에 넣습니다.</li>
<li>화면의 안내에 따라 업데이트를 진행하고, 끝날 때까지 시동을 끄지 마십시오.</li>
</ol>
</body>
</html>
)";

}  // namespace

bool MakeDemoData(const std::string& folderText, std::uint64_t totalBytes, std::int64_t programVersion, std::string& error) {
    fs::path folder = fs::path(folderText);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = "cannot create " + folderText + ": " + ec.message();
        return false;
    }
    Json::Value models;
    models["models"] = Json::arrayValue;
    Json::Value normal, staging;
    // The nine vehicle updates and the staging update share totalBytes. With 1005 bytes each gets
    // 100, and the first vehicle also takes the 5 left over.
    const size_t updates = std::size(kVehicles) + 1;
    std::uint64_t budget = totalBytes / updates;
    for (const Vehicle& v : kVehicles) {
        Json::Value* model = nullptr;
        // Vehicles with the same model code are gathered under one models.json entry, created the
        // first time the code appears, so table order is kept.
        for (Json::Value& m : models["models"])
            if (m["model"].asString() == v.model) model = &m;
        if (!model) {
            Json::Value m;
            m["model"] = v.model;
            m["name"] = v.modelName;
            m["submodels"] = Json::arrayValue;
            model = &models["models"].append(m);
        }
        Json::Value sub;
        sub["submodel"] = v.submodel;
        sub["name"] = v.name;
        sub["year"] = v.year;
        sub["generation"] = v.generation;
        sub["description"] = v.key;
        sub["image"] = std::string("images/") + v.key + ".png";
        (*model)["submodels"].append(sub);
        // Both channels start with the same mapping; staging then overrides the last vehicle
        // below.
        normal["vehicles"][v.key] = v.updateId;
        staging["vehicles"][v.key] = v.updateId;
        std::uint64_t share = budget + (v.updateId == kVehicles[0].updateId ? totalBytes - budget * updates : 0);
        if (!MakeUpdate(folder, v, v.updateId, "24.02", share) || !MakePicture(folder / "images" / (std::string(v.key) + ".png"), v)) {
            error = std::string("cannot write the update of ") + v.key;
            return false;
        }
    }
    // The last table row gets update 245 on the staging channel only, with map "24.03" instead of
    // the released "24.02".
    const Vehicle& newer = kVehicles[std::size(kVehicles) - 1];
    staging["vehicles"][newer.key] = kStagingId;
    if (!MakeUpdate(folder, newer, kStagingId, "24.03", budget)) {
        error = "cannot write the staging update";
        return false;
    }
    Json::Value downloader;
    downloader["id"] = 1;
    downloader["major_version"] = static_cast<Json::Int64>(programVersion);
    downloader["download_url"] = "/down/patch.exe";
    normal["downloader"] = downloader;
    staging["downloader"] = downloader;
    bool ok = WriteText(folder / "models.json", ToText(models)) && WriteText(folder / "channels/normal.json", ToText(normal)) &&
              WriteText(folder / "channels/staging.json", ToText(staging)) &&
              WriteText(folder / "guide/update_car.html", kGuidePage) &&
              WriteText(folder / "down/patch.exe", "norvale demo patch placeholder (unsigned)\n");
    if (!ok) error = "cannot write the catalogue files in " + folderText;
    return ok;
}
