/*
 * Sends and executed ids go into two separate lists under one mutex, each in arrival order, so the
 * order between the two kinds is not kept.
 */
#include "fakelogger.h"

FakeLogger::FakeLogger(double type)
    : m_type(type)
{
    // Points into this object, so the frame lives exactly as long as the logger.
    m_pSampleFrame = &m_frame;
}

void FakeLogger::ExecutePelorvicCmd(short id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_executed.push_back(id);
}

void FakeLogger::SendCmd(CommandParametersStruct cmd, bool wake)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The marker is read now, so later changes to the frame leave this record as it was.
    m_sent.push_back({cmd, wake, m_frame.m_FirstFrame.load()});
}

unsigned char FakeLogger::GetNumberOfSamplesCode(int count)
{
    return static_cast<unsigned char>(CGlobalTable().GetNumberOfSamplesCode(count));
}

void FakeLogger::GetVersion(int &a, int &b, int &c, int &d, int &e, int &f)
{
    a = m_version[0];
    b = m_version[1];
    c = m_version[2];
    d = m_version[3];
    e = m_version[4];
    f = m_version[5];
}

std::vector<FakeLogger::Sent> FakeLogger::sent() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sent;
}

std::vector<short> FakeLogger::executed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_executed;
}

void FakeLogger::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sent.clear();
    m_executed.clear();
}
