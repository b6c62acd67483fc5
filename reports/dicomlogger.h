#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>

// The levelled logger of the DICOM code: one process-wide object, safe from any thread.
// On its own it writes prefixed lines to a stream (standard error); with a handler set,
// every accepted message goes to the handler instead. The handler runs with the
// logger's mutex held and must not log through the logger itself.
class DicomLogger
{
public:
    enum LogLevel : std::int32_t { DEBUG = 0, INFO = 1, WARN = 2, ERROR = 3 };
    using Handler = std::function<void(LogLevel, const std::string&)>;

    static DicomLogger& instance();

    DicomLogger(const DicomLogger&) = delete;
    DicomLogger& operator=(const DicomLogger&) = delete;

    void setLevel(LogLevel level) { m_level.store(level, std::memory_order_relaxed); }
    LogLevel getLevel() const { return m_level.load(std::memory_order_relaxed); }
    void setEnabled(bool enabled) { m_enabled.store(enabled, std::memory_order_relaxed); }
    bool isEnabled() const { return m_enabled.load(std::memory_order_relaxed); }

    void setOutputStream(std::ostream& output);
    void setCustomHandler(Handler handler);
    void clearCustomHandler();

    void log(LogLevel level, const std::string& message);
    void log(LogLevel level, const std::string& component, const std::string& message);

    static std::string getLevelPrefix(LogLevel level);
    static std::string getLevelName(LogLevel level);

private:
    DicomLogger();
    bool accepts(LogLevel level) const;
    // Under the mutex.
    void write(LogLevel level, const std::string& text);

    std::atomic<LogLevel> m_level{INFO};
    std::atomic<bool> m_enabled{true};
    std::mutex m_mutex;
    std::ostream* m_output;
    Handler m_customHandler;
};
