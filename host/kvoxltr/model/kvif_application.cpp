#include "kvif_application.h"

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
    if (application)
        application->AddRef();
    if (app.application_)
        app.application_->Release();
    app.application_ = application;
    app.install_mode_ = mode;
    ++app.installs_;
}
