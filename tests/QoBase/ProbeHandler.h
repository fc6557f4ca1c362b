#pragma once
// A handler that records its calls and how many of its copies are alive, to
// see which copy a set or event holds, fires and destroys.

#include "TEvent.h"

#include <map>
#include <string>
#include <vector>

struct ProbeLog {
    std::map<std::string, int> live; // name -> copies alive
    std::vector<std::string> calls; // "name:type" per invocation
};

class Probe : public QoEvtFuncImpl<Probe> {
public:
    Probe(ProbeLog& log, const std::string& name, int32_t answer = 1)
        : m_log(log)
        , m_name(name)
        , m_answer(answer)
    {
        ++m_log.live[m_name];
    }
    Probe(const Probe& other)
        : QoEvtFuncImpl<Probe>(other)
        , m_log(other.m_log)
        , m_name(other.m_name)
        , m_answer(other.m_answer)
    {
        ++m_log.live[m_name];
    }
    Probe& operator=(const Probe&) = delete;
    ~Probe() override { --m_log.live[m_name]; }

    int32_t Invoke(QoEvtArgs& args) override
    {
        m_log.calls.push_back(m_name + ":" + std::to_string(args.GetEvtType()));
        return m_answer;
    }

private:
    ProbeLog& m_log;
    std::string m_name;
    int32_t m_answer;
};
