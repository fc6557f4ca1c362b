#include "LogCapture.h"

#include "QoLog.h"

#include <algorithm>

LogCapture::LogCapture()
{
    QoLogResetRing();
    QoLogSetCapture(&LogCapture::Collect, this);
}

LogCapture::~LogCapture()
{
    QoLogSetCapture(nullptr, nullptr);
}

void LogCapture::Collect(const char* message, void* context)
{
    auto* self = static_cast<LogCapture*>(context);
    std::lock_guard<std::mutex> hold(self->m_mutex);
    self->m_lines.emplace_back(message);
}

std::vector<std::string> LogCapture::Lines() const
{
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_lines;
}

bool LogCapture::Has(const std::string& line) const
{
    std::lock_guard<std::mutex> hold(m_mutex);
    return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end();
}

bool LogCapture::Contains(const std::string& part) const
{
    std::lock_guard<std::mutex> hold(m_mutex);
    return std::any_of(m_lines.begin(), m_lines.end(),
        [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

void LogCapture::Clear()
{
    std::lock_guard<std::mutex> hold(m_mutex);
    m_lines.clear();
}
