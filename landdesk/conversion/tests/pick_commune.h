#pragma once
// The picks of the sample commune in an import window, as a user makes them:
// the one province, the one district, then commune kXa of the two.

#include <QComboBox>
#include <gtest/gtest.h>

#include "landdesk/conversion/tests/conversion_fixture.h"

namespace land::conversion::testing {

template <class Window>
void pickSampleCommune(Window& window) {
    ASSERT_EQ(window.cbTinh->count(), 1);
    window.cbTinh->setCurrentIndex(0);
    window.cbTinh_Click();
    ASSERT_EQ(window.cbHuyen->count(), 1);
    window.cbHuyen->setCurrentIndex(0);
    window.cbHuyen_Click();
    ASSERT_EQ(window.cbXa->count(), 2);
    window.cbXa->setCurrentIndex(window.cbXa->findData(kXa));
    window.cbXa_Click();
    ASSERT_EQ(window.lngXaID, kXa);
}

}  // namespace land::conversion::testing
