#pragma once
// Calls of the Java host's static void methods through the engine's JNI
// bridge. Game thread only.

#include "StringT.h"

#include <cstdint>
#include <initializer_list>

// One argument of a host call; texts become Java strings (see JniText.h). A
// text argument refers to the caller's string: build the arguments in the call.
class QoJniArg {
public:
    enum Kind { E_TEXT, E_INT, E_BOOL, E_FLOAT, E_LONG };

    QoJniArg(const StringT& strText)
        : m_eKind(E_TEXT)
        , m_pText(&strText)
    {
    }
    // A C text would otherwise pass as a boolean.
    QoJniArg(const char*) = delete;
    QoJniArg(int32_t nValue)
        : m_eKind(E_INT)
        , m_nValue(nValue)
    {
    }
    QoJniArg(bool bValue)
        : m_eKind(E_BOOL)
        , m_bValue(bValue)
    {
    }
    QoJniArg(float fValue)
        : m_eKind(E_FLOAT)
        , m_fValue(fValue)
    {
    }
    QoJniArg(int64_t lValue)
        : m_eKind(E_LONG)
        , m_lValue(lValue)
    {
    }

    Kind GetKind() const { return m_eKind; }
    const StringT& GetText() const { return *m_pText; }
    int32_t GetInt() const { return m_nValue; }
    bool GetBool() const { return m_bValue; }
    float GetFloat() const { return m_fValue; }
    int64_t GetLong() const { return m_lValue; }

private:
    Kind m_eKind;
    const StringT* m_pText = nullptr;
    int32_t m_nValue = 0;
    bool m_bValue = false;
    float m_fValue = 0;
    int64_t m_lValue = 0;
};

// Calls the static void method with the arguments in order. False when the VM,
// the class or the method is missing, a text cannot be made or the method
// threw. Either way no exception is left pending and every local reference
// made here (the class, the strings) is deleted.
bool QoJniCallStaticVoid(
    const char* szClass, const char* szMethod, const char* szSignature, std::initializer_list<QoJniArg> args);
