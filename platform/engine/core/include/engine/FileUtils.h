#pragma once
// The engine's file utilities: whole-file reads and the missing-file notice
// switch.

#include <string>
#include <vector>

namespace engine {

class FileUtils {
public:
    static FileUtils* getInstance();
    // Whether a missing file pops up a notice (on by default).
    void setPopupNotify(bool notify) { m_popupNotify = notify; }
    bool isPopupNotify() const { return m_popupNotify; }

    // Reads the whole file at `path` into `out`. False (and `out` untouched)
    // when it cannot be opened or read.
    bool getFileData(const std::string& path, std::vector<unsigned char>& out);

private:
    bool m_popupNotify = true;
};

} // namespace engine
