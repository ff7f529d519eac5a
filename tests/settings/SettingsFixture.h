#pragma once

#include "settings/SettingsModel.h"
#include "store/StoreFixture.h"
#include "system/FinderImagePaster.h"
#include "system/HotKeyManager.h"
#include "system/PermissionMonitor.h"

#include <memory>

// A store on the memory platform with entries of chosen ages, and the services the settings
// model talks to, all on that platform.
class SettingsTest : public StoreTest {
protected:
    static constexpr double day = 86'400;

    SettingsTest() { m_now = platform.clock().now(); }
    void SetUp() override { open(); }

    SettingsModel& makeModel()
    {
        model = std::make_unique<SettingsModel>(*store, monitor, hotKeys, platform);
        return *model;
    }
    // Records a text entry last used `age` seconds ago.
    void textAged(double age, const QString& text, bool pinned = false)
    {
        platform.clock().set(m_now - age);
        copyText(text);
        platform.clock().set(m_now);
        if (pinned)
            store->togglePin(store->items().first().id);
    }
    void imageAged(double age, QRgb colour)
    {
        platform.clock().set(m_now - age);
        copy({ { platform::PasteboardType::png, encoded(picture(6, 6, colour), "png") } });
        platform.clock().set(m_now);
    }

    double m_now { 0 };
    FinderImagePaster paster { platform };
    PermissionMonitor monitor { platform, paster };
    HotKeyManager hotKeys { platform };
    std::unique_ptr<SettingsModel> model;
};
