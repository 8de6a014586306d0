#include "Thread.h"

#include <errno.h>
#include <pthread.h>
#include <semaphore.h>
#include <stdlib.h>

static_assert(sizeof(pthread_t) <= sizeof(unsigned long), "a pthread_t fits the field");

struct ThreadStart {
    static void* Run(void* self)
    {
        CThread* thread = (CThread*)self;
        thread->function(thread->argument);
        return 0;
    }
};

CSemaphore::CSemaphore() : semaphore(0) {}

CSemaphore::~CSemaphore()
{
    if (semaphore) {
        sem_destroy((sem_t*)semaphore);
        free(semaphore);
    }
}

bool CSemaphore::Create(long initial)
{
    sem_t* made = (sem_t*)malloc(sizeof(sem_t));
    if (!made || sem_init(made, 0, (unsigned)initial) != 0) {
        free(made);
        return false;
    }
    semaphore = made;
    return true;
}

void CSemaphore::Release() { sem_post((sem_t*)semaphore); }

void CSemaphore::Wait()
{
    while (sem_wait((sem_t*)semaphore) != 0 && errno == EINTR) {
    }
}

CThread::CThread() : thread(0), running(false), function(0), argument(0) {}

CThread::~CThread() { Join(); }

bool CThread::Start(Function f, void* a)
{
    function = f;
    argument = a;
    pthread_t made;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // The threads started here need little stack; the default (8 MB,
    // touched as used) left more resident than they ever use.
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    running = pthread_create(&made, &attributes, ThreadStart::Run, this) == 0;
    pthread_attr_destroy(&attributes);
    thread = (unsigned long)made;
    return running;
}

void CThread::Join()
{
    if (!running)
        return;
    pthread_join((pthread_t)thread, 0);
    running = false;
}
