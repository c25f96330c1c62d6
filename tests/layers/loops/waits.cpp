// What the nested-loop probe must refuse: a window that waits in a loop of its own.
#include <QEventLoop>

void waitHere()
{
    QEventLoop wait;
    wait.exec();
}
