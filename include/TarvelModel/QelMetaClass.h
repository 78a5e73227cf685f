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

    /// The name of the class.
    const char* GetClassName() const;
    /// The kind of the class, as registered.
    int GetClassKind() const;
    /// The metaclass of the base class, or null.
    const QelMetaClass* GetBaseMetaClass() const;
    /// The text registered with the class.
    const char* GetText() const;
    /// The framework that supplies the class.
    const char* GetFramework() const;
    /// The number registered with the class.
    int GetNumber() const;
    /// 1 when other is this metaclass or one of its bases, else 0.
    int IsAKindOf(const QelMetaClass* other) const;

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
