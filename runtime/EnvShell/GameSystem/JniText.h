#pragma once
// Texts between the runtime and the Java host. Runtime texts are usually
// UTF-8 but may be GBK or carry characters outside the BMP, which the VM's
// modified UTF-8 does not accept; Java strings are therefore made from UTF-16
// converted here. Game thread only.

#include "StringT.h"

#include <jni.h>
#include <string>

// The UTF-16 form of a runtime text:
// - valid UTF-8 (also in the VM's modified form: C0 80 for NUL, paired
//   surrogates) decodes as such; 4-byte sequences become surrogate pairs;
// - otherwise the whole text read as GBK, when every byte of it converts;
// - otherwise UTF-8 with U+FFFD for each byte that starts no valid sequence.
std::u16string QoJniUtf16(const StringT& strText);

// A new local reference to a Java string holding the text; null (exception
// cleared) when the VM cannot make one.
jstring QoJniNewString(JNIEnv* env, const StringT& strText);

// The text of a Java string in the VM's modified UTF-8; "" for null (its
// characters are then not asked for) or when the VM cannot hand them out.
StringT QoJniGetString(JNIEnv* env, jstring jText);
