#include "IQoHttp.h"
#include "IQoMemery.h"
#include "QoCheck.h"
#include "QoHttpFile.h"

namespace {

// The request's lines and blocks carry the path of the header declaring it.
const char kDeclaringPath[] = "QoHttp/inc/IQoHttp";

// Ids are handed out from any thread that builds a request.
std::atomic<uint32_t> s_lastReqId { 0 };

// A reader of its own for `strFileName`. Without a service (a script released
// it) the download file is made here rather than asking a null service.
IHttpBufferReader* NewReader(const StringT& strFileName)
{
    IQoHttp* service = IQoHttp::GetInstance();
    IHttpBufferReader* reader
        = service ? service->CreateBufferReader() : QoNewAt<CQoHttpFile>(kDeclaringPath, __LINE__);
    if (reader)
        reader->SetFileName(strFileName);
    return reader;
}

} // namespace

const char* IQoHttp::ErrorName(int32_t code)
{
    static const char* const kNames[]
        = { "ERR_SUCC", "ERR_CREATE_THREAD", "ERR_HEADER_FORMAT", "ERR_CREATE_SOCKET", "ERR_GETHOSTBYNAME",
              "ERR_CONNECT", "ERR_SEND", "ERR_RECV", "ERR_TIMEOUT", "ERR_DECODE", "ERR_CONN_RESET" };
    if (code < 0 || code >= static_cast<int32_t>(sizeof(kNames) / sizeof(kNames[0])))
        return "unknown result code";
    return kNames[code];
}

void IQoHttp::Response::Reset()
{
    *this = Response();
}

IQoHttp::Request::Request()
    : uReqId(++s_lastReqId)
{
}

// Every field; the reader is a new one for the same file, since a shared
// reader would be destroyed twice.
IQoHttp::Request::Request(const Request& other)
    : uReqId(other.uReqId)
    , strMethod(other.strMethod)
    , bHttpNewVer(other.bHttpNewVer)
    , strHost(other.strHost)
    , usPort(other.usPort)
    , strAction(other.strAction)
    , strParam(other.strParam)
    , Header(other.Header)
    , Buffer(other.Buffer)
    , Cookie(other.Cookie)
    , nErrorCode(other.nErrorCode)
    , nSocketErrno(other.nSocketErrno)
    , ucRetry(other.ucRetry)
    , nTimeReq(other.nTimeReq)
    , objResponse(other.objResponse)
    , bDownloadFile(other.bDownloadFile)
    , pBufferReader(other.pBufferReader ? NewReader(other.pBufferReader->GetFileName()) : nullptr)
{
}

IQoHttp::Request::~Request()
{
    QoDelete(pBufferReader);
}

bool IQoHttp::Request::IsSucc() const
{
    return nErrorCode == ERR_SUCC;
}

void IQoHttp::Request::Reset()
{
    nErrorCode = ERR_SUCC;
    nSocketErrno = 0;
    nTimeReq = 0;
    objResponse.Reset();
}

void IQoHttp::Request::AddHeader(const StringT& name, const StringT& value)
{
    Header.emplace(name, value);
}

void IQoHttp::Request::AddBuffer(const StringT& data)
{
    Buffer.assign(data.begin(), data.end());
}

void IQoHttp::Request::SetDownloadFile(const StringT& strFileName)
{
    if (pBufferReader) {
        QO_ASSERT_AT(NULL == pBufferReader, kDeclaringPath);
        QoDelete(pBufferReader);
        pBufferReader = nullptr;
    }
    pBufferReader = NewReader(strFileName);
    bDownloadFile = true;
}
