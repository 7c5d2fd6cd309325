#pragma once
// Driving the update dialog as a user would, for the update tests.
#include "testutil.h"

#include "ui/kit/look.h"
#include "ui/update/updatedialog.h"

#include <QElapsedTimer>
#include <QTest>

namespace ru::test {

// Presses Execute and waits until the update it asked for is over.
inline void execute(UpdateDialog *d)
{
    child<PictureButton>(d, "Btn_Update")->click();
    QElapsedTimer clock;
    clock.start();
    do
        QTest::qWait(1);
    while (d->isBusy() && clock.elapsed() < 300000);
}

} // namespace ru::test
