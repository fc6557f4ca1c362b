#pragma once
// The engine's file utilities: for now only the missing-file notice switch.

namespace engine {

class FileUtils {
public:
    static FileUtils* getInstance();
    // Whether a missing file pops up a notice (on by default).
    void setPopupNotify(bool notify) { m_popupNotify = notify; }
    bool isPopupNotify() const { return m_popupNotify; }

private:
    bool m_popupNotify = true;
};

}  // namespace engine
