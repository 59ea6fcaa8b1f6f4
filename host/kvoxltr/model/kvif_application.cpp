/*
 * Holds the framework's process-wide state: one application object, two applet factories and the
 * module that messages come from. Install ties the first two together: it swaps the host
 * interface, makes an applet from each registration not yet used and, for mode 1, has the applets
 * register file types. A registration added later is picked up by the next install.
 */
#include "kvif_application.h"


namespace {

HMODULE message_module = nullptr;
int message_activations = 0;

}  // namespace

KV_Applet::~KV_Applet() = default;

FH_Factory& kv_access_applets()
{
    static FH_Factory factory;
    return factory;
}

FH_Factory& kv_design_applets()
{
    static FH_Factory factory;
    return factory;
}

void KV_Message_Mgr::activate(HMODULE module)
{
    message_module = module;
    ++message_activations;
}

HMODULE KV_Message_Mgr::active()
{
    return message_module;
}

int KV_Message_Mgr::activations()
{
    return message_activations;
}

KvifApplication& KvifApplication::TheApp()
{
    static KvifApplication app;
    return app;
}

KvifApplication::~KvifApplication()
{
    if (application_)
        application_->Release();
}

void KvifApplication::Install(IKvoMain* application, int mode)
{
    KvifApplication& app = TheApp();
    // The new reference is taken before the old one is dropped, so installing the same interface
    // again cannot bring its count to zero in between.
    if (application)
        application->AddRef();
    if (app.application_)
        app.application_->Release();
    app.application_ = application;
    app.install_mode_ = mode;
    ++app.installs_;
    // Each registered applet is made once.
    for (FH_Factory* factory : {&kv_access_applets(), &kv_design_applets()})
        for (const FH_ObjRslv* registration : factory->top().registrations()) {
            bool made = false;
            for (const FH_ObjRslv* done : app.made_from_)
                made = made || done == registration;
            if (made)
                continue;
            // Recorded before the applet is created, so a registration that yields null is not
            // tried again.
            app.made_from_.push_back(registration);
            // Everything registered on the applet factories is an applet.
            if (FH_Object* applet = registration->create_object()) {
                app.applets_.emplace_back(applet);
                app.applet_list_.push_back(applet);
            }
        }
    if (mode != 1)
        return;
    for (FH_Object* applet : app.applet_list_)
        static_cast<KV_Applet*>(applet)->register_file_type(application);
}
