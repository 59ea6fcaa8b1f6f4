#pragma once
// The add-in's applets are made by the framework's install, one instance
// each: its create function keeps the instance (a second create is an
// assertion), and a transfer before any install installs the framework for
// the batch, which makes it.

#include "bl_error.h"
#include "kvif_application.h"

template <class Applet>
struct kvst_applet {
    static FH_Object* create()
    {
        BL_ASSERT(!instance());
        instance() = new Applet;
        return instance();
    }
    static Applet& get()
    {
        if (!instance())
            KvifApplication::Install(KvifApplication::TheApp().application(), 0);
        BL_ASSERT(instance());
        return *instance();
    }
    static Applet*& instance()
    {
        static Applet* applet = nullptr;
        return applet;
    }
};
