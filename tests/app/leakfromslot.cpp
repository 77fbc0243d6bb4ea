// Leaks 4 KiB on purpose from a timer slot of a QApplication. Its test passes only when the leak
// checker reports that leak with the suppressions the tests run with: a suppression that names a
// whole library on the way from the event loop to a slot would hide every leak made in a slot.

#include <QApplication>
#include <QTimer>

#include <cstring>

namespace
{

// Written through a volatile pointer so the compiler keeps the allocation.
char *volatile g_lastBlock = nullptr;

__attribute__((noinline)) void leakFromTimerSlot()
{
    g_lastBlock = new char[4096];
    std::memset(g_lastBlock, 0x5a, 4096);
    g_lastBlock = nullptr;
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTimer::singleShot(0, &app, &leakFromTimerSlot);
    return app.exec();
}
