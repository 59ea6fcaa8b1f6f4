#pragma once
// The framework's application state: the host application's interface, how
// the framework was installed, and the disposition settings that the IGES and
// STEP translators share.

#include "kvoxltr_model_api.h"

#include "fh_factory.h"
#include "kvo_host_interfaces.h"
#include "win32_types.h"

#include <memory>
#include <vector>

class KVOXLTR_MODEL_API KvifApplication {
public:
    static KvifApplication& TheApp();
    // Installs the framework for the application: mode 1 when an add-in is
    // loaded, 0 for one batch transfer. The applets registered on the applet
    // factories are made on the first install (one each); an install with
    // mode 1 has each of them register its file types with the application.
    static void Install(IKvoMain* application, int mode);
    // The applets made, in the order made.
    const std::vector<FH_Object*>& applets() const { return applet_list_; }

    ~KvifApplication();
    // The interface the last install gave (null before any); the framework
    // holds a reference on it.
    IKvoMain* application() const { return application_; }
    int install_mode() const { return install_mode_; }
    int installs() const { return installs_; }

    // The four disposition settings (what a batch read does with what it finds).
    int disposition_a = 0;
    int disposition_b = 0;
    int disposition_c = 0;
    int disposition_d = 0;

private:
    std::vector<std::unique_ptr<FH_Object>> applets_;
    std::vector<FH_Object*> applet_list_;
    std::vector<const FH_ObjRslv*> made_from_;
    IKvoMain* application_ = nullptr;
    int install_mode_ = -1;
    int installs_ = 0;
};

// An add-in's applet: what it does around a transfer of its file type, and
// the file types it registers with the application.
class KVOXLTR_MODEL_API KV_Applet : public FH_Object {
public:
    ~KV_Applet() override;
    virtual void register_file_type(IKvoMain* application) = 0;
    virtual void begin() = 0;
    virtual void end() = 0;
};

// The factories add-ins register their export and import applets on (a
// registration line each, made on first use). Reached through the framework
// library, so that every module registers on the one copy.
KVOXLTR_MODEL_API FH_Factory& kv_access_applets();
KVOXLTR_MODEL_API FH_Factory& kv_design_applets();

// The framework's messages: the resource module whose texts they show.
class KVOXLTR_MODEL_API KV_Message_Mgr {
public:
    // Makes the module the one messages come from (null: none could be loaded).
    static void activate(HMODULE module);
    static HMODULE active();
    static int activations();
};
