#pragma once
// The framework's application state: the host application's interface, how
// the framework was installed, and the disposition settings that the IGES and
// STEP translators share.

#include "kvoxltr_model_api.h"

#include "kvo_host_interfaces.h"

class KVOXLTR_MODEL_API KvifApplication {
public:
    static KvifApplication& TheApp();
    // Installs the framework for the application: mode 1 when an add-in is
    // loaded, 0 for one batch transfer.
    static void Install(IKvoMain* application, int mode);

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
    IKvoMain* application_ = nullptr;
    int install_mode_ = -1;
    int installs_ = 0;
};
