// The STEP add-in's resource library: the texts its messages show, by id.
// The add-in loads it from the language folder at run time; the texts here
// are this installation's language.

#define KVOSTEPRES_API extern "C" __attribute__((visibility("default")))

KVOSTEPRES_API const char* kvostepres_language()
{
    return "english";
}
