#ifndef QEL_META_CLASS_H
#define QEL_META_CLASS_H

#include <TarvelModel/TarvelExport.h>

/// Description of a component class: its name, kind, the metaclass of its base
/// class, and the framework that supplies it. Metaclasses are obtained from a
/// process-wide registry and live as long as the process; a class obtains its
/// own once and keeps it.
///
/// Threads: Obtain and Find may be called from any thread at once (one
/// registration at a time takes a lock; reading takes none); a metaclass
/// never changes once obtained.
class TARVEL_EXPORT QelMetaClass
{
public:
    /// Most metaclasses the registry holds.
    static constexpr int cRegistryCapacity = 64;

    /// The metaclass registered under className, registered on this first call
    /// with the other fields. The texts are kept by pointer: they must live as
    /// long as the process (string literals). Null for a null or empty name or
    /// when the registry is full.
    static const QelMetaClass* Obtain(const char* className, int classKind, const QelMetaClass* base,
                                      const char* text, const char* framework, int number);
    /// The metaclass registered under className, or null.
    static const QelMetaClass* Find(const char* className);

    /// The name given to Obtain (the same pointer, never null for a
    /// registered metaclass).
    const char* GetClassName() const;
    /// The kind given to Obtain; the registry gives it no meaning.
    int GetClassKind() const;
    /// The metaclass of the base class, or null.
    const QelMetaClass* GetBaseMetaClass() const;
    /// The text given to Obtain (the same pointer, possibly null).
    const char* GetText() const;
    /// The name of the framework given to Obtain (the same pointer, possibly
    /// null).
    const char* GetFramework() const;
    /// The number given to Obtain; the registry gives it no meaning.
    int GetNumber() const;
    /// 1 when other is this metaclass or one of its bases, else 0 (also for
    /// a null other).
    int IsAKindOf(const QelMetaClass* other) const;

    /// An empty entry (null name) of the constant-initialised registry;
    /// callers obtain metaclasses with Obtain.
    constexpr QelMetaClass()
        : _className(nullptr), _classKind(0), _base(nullptr), _text(nullptr), _framework(nullptr), _number(0)
    {
    }

private:
    const char* _className;
    int _classKind;
    const QelMetaClass* _base;
    const char* _text;
    const char* _framework;
    int _number;
};

#endif
