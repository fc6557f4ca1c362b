#pragma once
// A fresh folder under the system's temporary folder, removed with its content.

#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder's path, ending with '/'.
    const std::string& Path() const { return m_path; }
    // Path() + relative.
    std::string operator/(const std::string& relative) const { return m_path + relative; }

private:
    std::string m_path;
};

// Whole-file helpers for fixtures.
std::string ReadFileText(const std::string& path);
bool WriteFileText(const std::string& path, const std::string& text);
