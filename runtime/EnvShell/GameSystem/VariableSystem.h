#pragma once
// The variable store: a fixed set of named slots with text values, persisted
// as attributes of one XML element. System variables (GV_) describe the
// installation and the player's settings and live in "<doc>/var/Variable.xml";
// user variables (UV_) live in a file the scripts name. Game thread only.
//
// Each slot has a current value (what the running game reads) and a delayed
// value, which a save writes in place of the current one so that it takes
// effect at the next start. A slot has no default: until set or loaded it has
// no current value.

#include "StringT.h"
#include "TSingleton.h"

#include <cstdint>
#include <map>
#include <vector>

class CVariableSystem : public TSingleton<CVariableSystem> {
public:
    // Ids of the system set; the enumerator names are also the script constants.
    enum E_SYS_VARIABLE {
        GV_SCREENWIDTH = 0,
        GV_SCREENHEIGHT,
        GV_RESPATH,
        GV_DOCPATH,
        GV_OPERATORPATH,
        GV_PATCHPATH,
        GV_VERSION,
        GV_LOGIN_SERVER,
        GV_RES_VER,
        GV_PRG_VER,
        GV_RESTMP_VER,
        GV_PRGTMP_VER,
        GV_DEVICE_NAME,
        GV_PKG_IDENTIFIER,
        GV_SHOW_OTHER,
        GV_CLOSE_MUSIC,
        GV_CLOSE_SOUND,
        GV_SOUNDVAL,
        GV_MUSICVAL,
        GV_KEEP_SCREEN_ON,
        GV_APP_ORDER,
        GV_BUY_USERINFO,
        GV_DEVICE_TOKENID,
        GV_MISC,
        GV_COUNT
    };

    // Ids of the user set.
    enum E_USR_VARIABLE { UV_NEWER = 0, UV_GUIDE, UV_DRAMA, UV_MISC, UV_COUNT };

    // One slot's definition.
    struct VAR_INFO {
        bool bSave; // written to and read from the file
        bool bImmediate; // a plain set replaces the current value at once
        StringT strName; // attribute name in the file
    };

    // One set: definitions indexed by id, current and delayed values by id.
    struct VAR_PARAM_INFO {
        std::vector<VAR_INFO> vecInfo;
        std::map<uint8_t, StringT> mapValue;
        std::map<uint8_t, StringT> mapDelay;
    };

    // Builds both definition tables; no values.
    CVariableSystem();
    // Saves the system file, then releases everything. User values are not saved.
    ~CVariableSystem();
    CVariableSystem(const CVariableSystem&) = delete;
    CVariableSystem& operator=(const CVariableSystem&) = delete;

    // Records the document folder (GV_DOCPATH), creates its "var/" folder and
    // loads "Variable.xml"; answers the load's result.
    bool Init(const StringT& strDocPath);

    // Current value into `out` and true; false (out untouched) without one.
    bool GetSysVariable(int id, StringT& out) const;
    bool GetUsrVariable(int id, StringT& out) const;
    // Current value, or empty text.
    StringT GetSysVariable(int id) const;
    StringT GetUsrVariable(int id) const;
    // Current value split at commas (empty pieces dropped); false without one.
    bool GetSysVariable(int id, std::vector<StringT>& out) const;
    bool GetUsrVariable(int id, std::vector<StringT>& out) const;

    // An immediate slot takes the text as its current value. Any other slot
    // takes it as its delayed value, and as its current value only if it has
    // none yet (the first value set in a run is the one the run sees). Ids out
    // of range do nothing.
    void SetSysVariable(int id, const StringT& text);
    void SetUsrVariable(int id, const StringT& text);
    // The list joined with "," (no trailing comma), then set as above.
    void SetSysVariable(int id, const std::vector<StringT>& list);
    void SetUsrVariable(int id, const std::vector<StringT>& list);

    // Delayed values, read like the current ones.
    bool GetSysVarDelay(int id, StringT& out) const;
    bool GetUsrVarDelay(int id, StringT& out) const;
    StringT GetSysVarDelay(int id) const;
    StringT GetUsrVarDelay(int id) const;
    // Sets the delayed value only.
    void SetSysVarDelay(int id, const StringT& text);
    void SetUsrVarDelay(int id, const StringT& text);

    bool LoadSysVariable();
    bool SaveSysVariable();
    bool LoadUsrVariable(const StringT& strFile);
    bool SaveUsrVariable(const StringT& strFile);

    // Removes every current and delayed user value; definitions stay.
    void Reset();

    // Splits at commas: an empty text leaves `list` as it was; otherwise `list`
    // is replaced by the non-empty pieces. Answers true.
    static bool Split(const StringT& text, std::vector<StringT>& list);
    static StringT Join(const std::vector<StringT>& list);

private:
    static bool Get(const VAR_PARAM_INFO& set, int id, StringT& out);
    static bool GetDelay(const VAR_PARAM_INFO& set, int id, StringT& out);
    static void Set(VAR_PARAM_INFO& set, int id, const StringT& text);
    static void SetDelay(VAR_PARAM_INFO& set, int id, const StringT& text);
    StringT FilePath(const StringT& strFile) const;
    // A file missing or damaged changes nothing and still answers true.
    bool LoadVariable(const StringT& strFile, VAR_PARAM_INFO& set);
    // Answers whether the file was written (the previous file survives a failed write).
    bool SaveVariable(const StringT& strFile, const VAR_PARAM_INFO& set);

    VAR_PARAM_INFO m_sysParam;
    VAR_PARAM_INFO m_usrParam;
};
