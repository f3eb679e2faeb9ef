#include "TestImages.h"

#include "tools/synth/Synth.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quellar::testing {

cv::Mat texturedImage(int width, int height, unsigned seed)
{
    return synth::background(seed, cv::Size(width, height));
}

std::string cutAfterStage(const std::string& text, int k)
{
    const std::string open = "<stages>", close = "</stages>";
    const auto start = text.find(open);
    const auto end = text.find(close);
    if (start == std::string::npos || end == std::string::npos)
        throw std::runtime_error("no stages section");
    int depth = 0, closed = 0;
    std::size_t pos = start + open.size();
    while (pos < end) {
        const auto next = text.find('<', pos);
        if (next == std::string::npos || next >= end)
            break;
        if (text.compare(next, 3, "<_>") == 0) {
            ++depth;
            pos = next + 3;
        } else if (text.compare(next, 4, "</_>") == 0) {
            --depth;
            pos = next + 4;
            if (depth == 0 && ++closed == k)
                return text.substr(0, pos) + close + text.substr(end + close.size());
        } else {
            pos = next + 1;
        }
    }
    throw std::runtime_error("fewer stages than asked for");
}

std::string readTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeTextFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string debianCascade(const std::string& fileName)
{
    const std::string folder = fileName.rfind("lbp", 0) == 0 ? "/lbpcascades/" : "/haarcascades/";
    return std::string(VORANDEL_OPENCV_DATA_DIR) + folder + fileName;
}

} // namespace quellar::testing

#include <cstdlib>
#include <filesystem>

namespace quellar::testing {

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quellar-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

} // namespace quellar::testing
