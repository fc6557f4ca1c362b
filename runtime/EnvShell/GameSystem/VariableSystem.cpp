#include "GameSystem/VariableSystem.h"

#include "QoDirUtils.h"
#include "QoXml.h"

namespace {

const char* const kSysFile = "Variable.xml";
const char* const kVarFolder = "var/";
const char* const kNewRoot = "Con";

bool InRange(const CVariableSystem::VAR_PARAM_INFO& set, int id)
{
    return id >= 0 && static_cast<size_t>(id) < set.vecInfo.size();
}

bool Find(const std::map<uint8_t, StringT>& values, int id, StringT& out)
{
    auto found = values.find(static_cast<uint8_t>(id));
    if (found == values.end())
        return false;
    out = found->second;
    return true;
}

} // namespace

CVariableSystem::CVariableSystem()
{
    // Saved, immediate, file attribute; indexed by E_SYS_VARIABLE.
    m_sysParam.vecInfo = {
        { false, false, "GV_ScrWidth" },
        { false, false, "GV_ScrHeight" },
        { false, false, "GV_ResPath" },
        { false, false, "GV_DocPath" },
        { false, true, "GV_OperatorPath" },
        { false, false, "GV_PatchPath" },
        { true, true, "GV_Version" },
        { true, true, "GV_Login_Sever" },
        { true, true, "GV_Res_Version" },
        { true, true, "GV_Prg_Version" },
        { true, true, "GV_Restmp_Version" },
        { true, true, "GV_Prgtmp_Version" },
        { false, true, "GV_Device_Name" },
        { false, true, "GV_PKG_IDENTIFIER" },
        { true, true, "GV_Show_Other" },
        { true, true, "GV_CLOSE_MUSIC" },
        { true, true, "GV_CLOSE_SOUND" },
        { true, true, "GV_SOUNDVAL" },
        { true, true, "GV_MUSICVAL" },
        { true, true, "GV_KEEP_SCREEN_ON" },
        { true, true, "GV_APP_ORDER" },
        { true, true, "GV_BUY_USERINFO" },
        { true, true, "GV_DEVICE_TOKENID" },
        { true, true, "GV_MISC" },
    };
    m_usrParam.vecInfo = {
        { true, true, "UV_NEWER" },
        { true, true, "UV_GUIDE" },
        { true, true, "UV_DRAMA" },
        { true, true, "UV_MISC" },
    };
}

CVariableSystem::~CVariableSystem()
{
    SaveSysVariable();
}

bool CVariableSystem::Init(const StringT& strDocPath)
{
    SetSysVariable(GV_DOCPATH, strDocPath);
    const StringT folder = GetSysVariable(GV_DOCPATH) + kVarFolder;
    if (!CQoDirUtils::DirStat(folder))
        CQoDirUtils::MkDir(folder);
    return LoadVariable(kSysFile, m_sysParam);
}

bool CVariableSystem::Get(const VAR_PARAM_INFO& set, int id, StringT& out)
{
    return InRange(set, id) && Find(set.mapValue, id, out);
}

bool CVariableSystem::GetDelay(const VAR_PARAM_INFO& set, int id, StringT& out)
{
    return InRange(set, id) && Find(set.mapDelay, id, out);
}

void CVariableSystem::Set(VAR_PARAM_INFO& set, int id, const StringT& text)
{
    if (!InRange(set, id))
        return;
    const uint8_t key = static_cast<uint8_t>(id);
    if (set.vecInfo[key].bImmediate) {
        set.mapValue[key] = text;
        return;
    }
    set.mapDelay[key] = text;
    set.mapValue.emplace(key, text);
}

void CVariableSystem::SetDelay(VAR_PARAM_INFO& set, int id, const StringT& text)
{
    if (InRange(set, id))
        set.mapDelay[static_cast<uint8_t>(id)] = text;
}

bool CVariableSystem::GetSysVariable(int id, StringT& out) const
{
    return Get(m_sysParam, id, out);
}

bool CVariableSystem::GetUsrVariable(int id, StringT& out) const
{
    return Get(m_usrParam, id, out);
}

StringT CVariableSystem::GetSysVariable(int id) const
{
    StringT value;
    Get(m_sysParam, id, value);
    return value;
}

StringT CVariableSystem::GetUsrVariable(int id) const
{
    StringT value;
    Get(m_usrParam, id, value);
    return value;
}

bool CVariableSystem::GetSysVariable(int id, std::vector<StringT>& out) const
{
    StringT value;
    return Get(m_sysParam, id, value) && Split(value, out);
}

bool CVariableSystem::GetUsrVariable(int id, std::vector<StringT>& out) const
{
    StringT value;
    return Get(m_usrParam, id, value) && Split(value, out);
}

void CVariableSystem::SetSysVariable(int id, const StringT& text)
{
    Set(m_sysParam, id, text);
}

void CVariableSystem::SetUsrVariable(int id, const StringT& text)
{
    Set(m_usrParam, id, text);
}

void CVariableSystem::SetSysVariable(int id, const std::vector<StringT>& list)
{
    Set(m_sysParam, id, Join(list));
}

void CVariableSystem::SetUsrVariable(int id, const std::vector<StringT>& list)
{
    Set(m_usrParam, id, Join(list));
}

bool CVariableSystem::GetSysVarDelay(int id, StringT& out) const
{
    return GetDelay(m_sysParam, id, out);
}

bool CVariableSystem::GetUsrVarDelay(int id, StringT& out) const
{
    return GetDelay(m_usrParam, id, out);
}

StringT CVariableSystem::GetSysVarDelay(int id) const
{
    StringT value;
    GetDelay(m_sysParam, id, value);
    return value;
}

StringT CVariableSystem::GetUsrVarDelay(int id) const
{
    StringT value;
    GetDelay(m_usrParam, id, value);
    return value;
}

void CVariableSystem::SetSysVarDelay(int id, const StringT& text)
{
    SetDelay(m_sysParam, id, text);
}

void CVariableSystem::SetUsrVarDelay(int id, const StringT& text)
{
    SetDelay(m_usrParam, id, text);
}

bool CVariableSystem::LoadSysVariable()
{
    return LoadVariable(kSysFile, m_sysParam);
}

bool CVariableSystem::SaveSysVariable()
{
    return SaveVariable(kSysFile, m_sysParam);
}

bool CVariableSystem::LoadUsrVariable(const StringT& strFile)
{
    return LoadVariable(strFile, m_usrParam);
}

bool CVariableSystem::SaveUsrVariable(const StringT& strFile)
{
    return SaveVariable(strFile, m_usrParam);
}

void CVariableSystem::Reset()
{
    m_usrParam.mapValue.clear();
    m_usrParam.mapDelay.clear();
}

bool CVariableSystem::Split(const StringT& text, std::vector<StringT>& list)
{
    if (text.empty())
        return true;
    list.clear();
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == StringT::npos)
            comma = text.size();
        if (comma > start)
            list.emplace_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return true;
}

StringT CVariableSystem::Join(const std::vector<StringT>& list)
{
    StringT text;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0)
            text += ',';
        text += list[i];
    }
    return text;
}

StringT CVariableSystem::FilePath(const StringT& strFile) const
{
    return GetSysVariable(GV_DOCPATH) + kVarFolder + strFile;
}

bool CVariableSystem::LoadVariable(const StringT& strFile, VAR_PARAM_INFO& set)
{
    const StringT path = FilePath(strFile);
    if (set.vecInfo.empty())
        return true;
    CQoXmlDoc doc;
    const CQoXmlNode* root = doc.Open(path);
    if (!root)
        return true;
    for (size_t id = 0; id < set.vecInfo.size(); ++id) {
        const VAR_INFO& info = set.vecInfo[id];
        if (!info.bSave)
            continue;
        const StringT& value = root->GetAttrValue(info.strName);
        if (!value.empty())
            set.mapValue[static_cast<uint8_t>(id)] = value;
    }
    return true;
}

bool CVariableSystem::SaveVariable(const StringT& strFile, const VAR_PARAM_INFO& set)
{
    if (strFile.empty())
        return true;
    const StringT path = FilePath(strFile);
    // The existing document keeps whatever else it holds; only the root's
    // attributes are rewritten. A file that cannot be read starts afresh.
    CQoXmlDoc existing;
    CQoXmlDoc fresh;
    CQoXmlDoc* doc = &existing;
    CQoXmlNode* root = existing.Open(path);
    if (!root) {
        doc = &fresh;
        root = fresh.CreateNode(kNewRoot, StringT::Null);
    }
    if (!root)
        return false;
    root->RemoveAllAttr();
    for (size_t id = 0; id < set.vecInfo.size(); ++id) {
        const VAR_INFO& info = set.vecInfo[id];
        StringT value;
        if (!info.bSave || !Find(set.mapValue, static_cast<int>(id), value))
            continue;
        Find(set.mapDelay, static_cast<int>(id), value);
        root->AppendAttr(info.strName, value);
    }
    return doc->Save(path);
}
