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
    void SetUp() override { open(); }

    SettingsModel& makeModel()
    {
        model = std::make_unique<SettingsModel>(*store, monitor, hotKeys, platform);
        return *model;
    }
    // Records a text entry last used `age` seconds ago.
    void pinnedTextAged(double age, const QString& text)
    {
        textAged(age, text);
        store->togglePin(store->items().first().id);
    }
    void imageAged(double age, QRgb colour)
    {
        copyAged(age, [&] { copy({ { platform::PasteboardType::png, encoded(picture(6, 6, colour), "png") } }); });
    }

    FinderImagePaster paster { platform };
    PermissionMonitor monitor { platform, paster };
    HotKeyManager hotKeys { platform };
    std::unique_ptr<SettingsModel> model;
};
