// The utility singleton's XOR scrambler, server salts and salted request keys.

#include "Md5.h"
#include "QoFileAccess.h"
#include "QoSecrets.h"
#include "QoTime.h"
#include "QoUtil.h"
#include "QoXml.h"

#include <string>

// XOR with a fixed byte undoes itself, which is why Decrypt can call this. A character equal to
// the key turns into NUL, so handle the result by its length.
StringT CQoUtil::Encrypt(const StringT& text)
{
    StringT out(text);
    for (char& c : out)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ QO_XOR_KEY);
    return out;
}

StringT CQoUtil::Decrypt(const StringT& text)
{
    return Encrypt(text);
}

StringT CQoUtil::GetServerSalt(const StringT& name, const StringT& file)
{
    const StringT scrambled = QoFReadAll(file.c_str());
    if (scrambled.empty())
        return StringT();
    // The parser writes into its text, which must end with a NUL.
    StringT text = Decrypt(scrambled);
    CQoXmlDoc doc(true, false);
    // Must precede FromBuffer, or a parse error would log part of the decrypted text.
    doc.HideTextInErrors();
    const CQoXmlNode* root = doc.FromBuffer(&text[0]);
    if (!root)
        return StringT();
    return root->GetAttrValue(name);
}

// The time is hashed and also returned, because the key cannot be recomputed without it. The salt
// goes before the time for "ACCOUNT" and after it for other kinds.
CQoUtil::SALT_KEY_INFO CQoUtil::MakeSaltKey(const StringT& text, const StringT& kind, const StringT& file)
{
    const bool account = kind == "ACCOUNT";
    SALT_KEY_INFO info;
    info.dwTime = TimeGetTime();
    const StringT timeText = std::to_string(info.dwTime);
    StringT salt = GetServerSalt(kind, file);
    if (salt.empty())
        salt = account ? QO_ACCOUNT_KEY : QO_SERVER_KEY;
    const StringT input = account ? text + salt + timeText : text + timeText + salt;
    info.strKey = CMd5(input).GetResult();
    return info;
}
