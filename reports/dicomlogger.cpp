/*
 * Filters messages by level and hands the accepted ones, one at a time, to a handler or a stream.
 * Both log overloads check the level first without the mutex, then take it and call write, which
 * relies on its caller holding it. The setters take the same mutex, so the destination cannot
 * change in the middle of a message.
 */
#include "dicomlogger.h"

#include <iostream>

DicomLogger::DicomLogger()
    : m_output(&std::cerr)
{}

DicomLogger& DicomLogger::instance()
{
    // C++ builds a local static once, even when several threads make the first call together.
    static DicomLogger logger;
    return logger;
}

void DicomLogger::setOutputStream(std::ostream& output)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the address is kept, so the stream must live as long as it is set here.
    m_output = &output;
}

void DicomLogger::setCustomHandler(Handler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_customHandler = std::move(handler);
}

void DicomLogger::clearCustomHandler()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_customHandler = nullptr;
}

bool DicomLogger::accepts(LogLevel level) const
{
    return isEnabled() && static_cast<std::int32_t>(level) >= static_cast<std::int32_t>(getLevel());
}

void DicomLogger::write(LogLevel level, const std::string& text)
{
    if (m_customHandler) {
        m_customHandler(level, text);
        return;
    }
    *m_output << getLevelPrefix(level) << text << '\n';
    m_output->flush();
}

void DicomLogger::log(LogLevel level, const std::string& message)
{
    if (!accepts(level))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    write(level, message);
}

void DicomLogger::log(LogLevel level, const std::string& component, const std::string& message)
{
    if (!accepts(level))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    write(level, "[" + component + "] " + message);
}

std::string DicomLogger::getLevelPrefix(LogLevel level)
{
    switch (level) {
    case DEBUG:
        return "[DEBUG] ";
    case INFO:
        return "[INFO]  ";
    case WARN:
        return "[WARN]  ";
    case ERROR:
        return "[ERROR] ";
    }
    return std::string();
}

std::string DicomLogger::getLevelName(LogLevel level)
{
    switch (level) {
    case DEBUG:
        return "DEBUG";
    case INFO:
        return "INFO";
    case WARN:
        return "WARNING";
    case ERROR:
        return "ERROR";
    }
    return "UNKNOWN";
}
