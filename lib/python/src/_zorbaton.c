/* zorbaton._zorbaton: the library's calls for Python, with the GIL released for their
   whole work. Output goes straight into the bytes object that is returned; signals are
   looked at a few times a second from inside the work, so that Ctrl-C stops it. The
   module keeps what it makes (its exceptions and stream types) in its own state, so each
   interpreter that loads it has its own; the thin Python layer (__init__.py) gives the
   docstrings of the calls. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <math.h>
#include <pythread.h>

#include <errno.h>
#include <limits.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <zorbaton.h>

#include "output_rules.h"

/* What one load of the module made and raises: its stream types are reached through the
   module, which holds them. */
typedef struct {
    PyObject* error;   /* zorbaton.Error(code) */
    PyObject* damaged; /* zorbaton.Damaged(data), an Error */
} module_state;

static struct PyModuleDef module;

static module_state* state_of(PyObject* m) { return (module_state*)PyModule_GetState(m); }

/* A stream's module, found from its type (a subclass's too). */
static module_state* stream_state(PyObject* stream)
{
    return state_of(PyType_GetModuleByDef(Py_TYPE(stream), &module));
}

/* Only the process's main thread runs signal handlers; others need not look. It is the
   process's, not an interpreter's. */
static unsigned long main_thread;

/* The room a flush or a finish has first: what is held back, which is mostly little. */
#define END_ROOM ((size_t)1024)
/* How long the work goes between looks at the signals: each look takes the GIL. */
#define SIGNAL_LOOK_SECONDS 0.02

static PyObject* raise_status(const module_state* st, zorbaton_status status, PyObject* data)
{
    PyObject* e;
    if (status == ZORBATON_DAMAGED && data != NULL)
        e = PyObject_CallFunctionObjArgs(st->damaged, data, NULL);
    else
        e = PyObject_CallFunction(st->error, "i", (int)status);
    if (e != NULL) {
        PyErr_SetObject((PyObject*)Py_TYPE(e), e);
        Py_DECREF(e);
    }
    return NULL;
}

/* ---- whole numbers ---- */

static int to_threads(PyObject* o, unsigned* threads)
{
    PyObject* i;
    long long v;
    int overflow;
    *threads = 0;
    if (o == NULL) return 0;
    if ((i = PyNumber_Index(o)) == NULL) return -1;
    v = PyLong_AsLongLongAndOverflow(i, &overflow);
    Py_DECREF(i);
    if (v == -1 && PyErr_Occurred()) return -1;
    if (overflow < 0 || (overflow == 0 && v < 0)) {
        PyErr_Format(PyExc_ValueError, "zorbaton: threads is 0 (every core) or more, not %R", o);
        return -1;
    }
    if (overflow > 0 || v > (long long)UINT_MAX) {
        PyErr_Format(PyExc_OverflowError, "zorbaton: threads is at most %u", UINT_MAX);
        return -1;
    }
    *threads = (unsigned)v;
    return 0;
}

static int to_format(int fmt)
{
    if (fmt == ZORBATON_GZ2 || fmt == ZORBATON_GZ3 || fmt == ZORBATON_GZ4) return 0;
    PyErr_Format(PyExc_ValueError, "zorbaton: the format is 2, 3 or 4, not %d", fmt);
    return -1;
}

/* ---- input: any buffer of single bytes, taken as it is when C-contiguous ---- */

typedef struct {
    Py_buffer view;
    void* copy; /* a non-contiguous buffer's bytes, in order */
    const char* data;
    size_t size;
} input;

static int take_input(PyObject* o, input* in)
{
    memset(in, 0, sizeof *in);
    if (PyObject_GetBuffer(o, &in->view, PyBUF_FULL_RO) < 0) return -1;
    if (in->view.itemsize != 1) {
        PyErr_Format(PyExc_TypeError,
                     "zorbaton: the data's items are %zd bytes each, not 1; to pack their bytes, pass "
                     "memoryview(data).cast(\"B\") (or a NumPy array's .view(numpy.uint8))",
                     in->view.itemsize);
        PyBuffer_Release(&in->view);
        return -1;
    }
    in->size = (size_t)in->view.len;
    if (PyBuffer_IsContiguous(&in->view, 'C')) {
        in->data = in->view.buf;
        return 0;
    }
    /* Copied once, and the view given back at once. */
    if ((in->copy = PyMem_Malloc(in->size ? in->size : 1)) == NULL) {
        PyBuffer_Release(&in->view);
        PyErr_NoMemory();
        return -1;
    }
    if (PyBuffer_ToContiguous(in->copy, &in->view, in->view.len, 'C') < 0) {
        PyMem_Free(in->copy);
        PyBuffer_Release(&in->view);
        return -1;
    }
    PyBuffer_Release(&in->view);
    in->data = in->copy;
    return 0;
}

static void release_input(input* in)
{
    if (in->copy != NULL)
        PyMem_Free(in->copy);
    else
        PyBuffer_Release(&in->view);
}

/* ---- signals, looked at from inside the work ---- */

typedef struct {
    PyThreadState* saved; /* the thread's state while the GIL is let go */
    double next;          /* when to look again */
    int raised;           /* a handler raised: the exception is set */
} watch;

static double seconds_now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static void let_go(watch* w)
{
    w->next = seconds_now() + SIGNAL_LOOK_SECONDS;
    w->raised = 0;
    w->saved = PyEval_SaveThread();
}

static void take_back(watch* w) { PyEval_RestoreThread(w->saved); }

/* The GIL let go again within the same call: what a handler raised stands. */
static void let_go_again(watch* w) { w->saved = PyEval_SaveThread(); }

/* Runs the handlers of the signals that came, now: non-zero when one raised, and the
   work is to stop. */
static int look_at_signals(watch* w)
{
    if (PyThread_get_thread_ident() != main_thread) return 0;
    w->next = seconds_now() + SIGNAL_LOOK_SECONDS;
    PyEval_RestoreThread(w->saved);
    w->raised = PyErr_CheckSignals() != 0;
    w->saved = PyEval_SaveThread();
    return w->raised;
}

/* The same from inside the work, at most once in SIGNAL_LOOK_SECONDS. */
static int signalled(watch* w)
{
    if (PyThread_get_thread_ident() != main_thread || seconds_now() < w->next) return 0;
    return look_at_signals(w);
}

static int on_progress(void* user, double done)
{
    (void)done;
    return signalled((watch*)user);
}

/* A stream's call as its slices see it: the call's watch, and the caller's progress. */
typedef struct {
    watch* w;
    PyObject* progress; /* a callable of the share done, or NULL */
} slices;

/* Between two slices of a stream's call: a signal that came has its handler run now, and
   the caller's progress is told the share done; False from it, or an exception, stops
   the call. */
static int on_slice(void* user, double done)
{
    slices* c = (slices*)user;
    PyObject* answer;
    int stop;
    if (look_at_signals(c->w)) return 1;
    if (c->progress == NULL) return 0;
    PyEval_RestoreThread(c->w->saved);
    answer = PyObject_CallFunction(c->progress, "d", done);
    if (answer == NULL) {
        c->w->raised = 1;
        stop = 1;
    } else {
        stop = answer == Py_False;
        Py_DECREF(answer);
    }
    c->w->saved = PyEval_SaveThread();
    return stop;
}

/* A large output goes into fresh memory, whose every page faults in on its first write:
   in huge pages, that costs less than half as much (1 GiB restored on every core: 0.21 s
   against 0.28 s). */
#define HUGE_OUTPUT ((size_t)4 << 20)

static PyObject* new_output(size_t size)
{
    PyObject* out;
    if (size > (size_t)PY_SSIZE_T_MAX) return PyErr_NoMemory();
    if ((out = PyBytes_FromStringAndSize(NULL, (Py_ssize_t)size)) == NULL) return NULL;
#ifdef MADV_HUGEPAGE
    if (size >= HUGE_OUTPUT) {
        const size_t page = (size_t)sysconf(_SC_PAGESIZE);
        const size_t start = ((size_t)PyBytes_AS_STRING(out) + page - 1) & ~(page - 1);
        const size_t end = ((size_t)PyBytes_AS_STRING(out) + size) & ~(page - 1);
        if (end > start) (void)madvise((void*)start, end - start, MADV_HUGEPAGE); /* only advice */
    }
#endif
    return out;
}

/* ---- pack, restore: one call, into one bytes object of the pack's bound or the restore's count ---- */

/* The call into a new bytes object of size bytes, left in *out (NULL when there was no
   memory: the exception is set). */
static zorbaton_status into_new(int pack, int fmt, const input* in, size_t size, unsigned threads, PyObject** out,
                                size_t* written, watch* w)
{
    zorbaton_status status;
    if ((*out = new_output(size)) == NULL) return ZORBATON_NO_MEMORY;
    let_go(w);
    status = (pack ? zorbaton_pack_progress : zorbaton_restore_progress)(
        (zorbaton_format)fmt, in->data, in->size, PyBytes_AS_STRING(*out), size, written, threads, on_progress, w);
    take_back(w);
    return status;
}

static PyObject* one_shot(PyObject* m, int pack, PyObject* args, PyObject* kwargs)
{
    static char* names[] = {"fmt", "data", "threads", NULL};
    int fmt;
    PyObject *data, *threads_arg = NULL, *out;
    unsigned threads;
    input in;
    size_t size, written = 0;
    zorbaton_status status;
    watch w;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "iO|O", names, &fmt, &data, &threads_arg)) return NULL;
    if (to_format(fmt) < 0 || to_threads(threads_arg, &threads) < 0 || take_input(data, &in) < 0) return NULL;
    /* A restore's output is counted first, in a tenth of its time, so that it takes no more
       memory than it fills: the bound is 8 bytes for every byte. */
    let_go(&w);
    size = pack ? zorbaton_pack_bound((zorbaton_format)fmt, in.size)
                : zorbaton_restored_size((zorbaton_format)fmt, in.data, in.size, threads);
    take_back(&w);
    status = into_new(pack, fmt, &in, size, threads, &out, &written, &w);
    if (status == ZORBATON_DST_TOO_SMALL && !pack && !w.raised) {
        /* The input changed between the count and the restore (another thread's bytearray):
           it restores into the bound, as it would have without the count. */
        Py_DECREF(out);
        status = into_new(0, fmt, &in, zorbaton_restore_bound((zorbaton_format)fmt, in.size), threads, &out, &written, &w);
    }
    release_input(&in);
    if (out == NULL) return NULL;
    if (w.raised) {
        Py_DECREF(out);
        return NULL;
    }
    if (_PyBytes_Resize(&out, (Py_ssize_t)written) < 0) return NULL;
    if (status == ZORBATON_OK) return out;
    raise_status(state_of(m), status, pack || fmt != ZORBATON_GZ2 ? NULL : out);
    Py_DECREF(out);
    return NULL;
}

/* ---- pack_into, restore_into: one call, into the caller's own writable buffer ---- */

static PyObject* into(PyObject* m, int pack, PyObject* args, PyObject* kwargs)
{
    static char* names[] = {"fmt", "data", "buffer", "threads", NULL};
    int fmt;
    PyObject *data, *buffer, *threads_arg = NULL, *damaged = NULL;
    unsigned threads;
    input in;
    Py_buffer out;
    size_t written = 0;
    zorbaton_status status;
    int stands;
    watch w;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "iOO|O", names, &fmt, &data, &buffer, &threads_arg)) return NULL;
    if (to_format(fmt) < 0 || to_threads(threads_arg, &threads) < 0) return NULL;
    if (PyObject_GetBuffer(buffer, &out, PyBUF_WRITABLE | PyBUF_C_CONTIGUOUS) < 0) {
        PyErr_Clear();
        PyErr_Format(PyExc_TypeError,
                     "zorbaton: buffer is a writable, contiguous bytes-like object (a bytearray, a memoryview "
                     "of one), not %.100s",
                     Py_TYPE(buffer)->tp_name);
        return NULL;
    }
    if (take_input(data, &in) < 0) {
        PyBuffer_Release(&out);
        return NULL;
    }
    let_go(&w);
    status = (pack ? zorbaton_pack_progress : zorbaton_restore_progress)(
        (zorbaton_format)fmt, in.data, in.size, out.buf, (size_t)out.len, &written, threads, on_progress, &w);
    take_back(&w);
    release_input(&in);
    /* What a damaged .gz2 restored stands, in the buffer and as Damaged's data. */
    stands = status == ZORBATON_DAMAGED && !pack && fmt == ZORBATON_GZ2;
    if (!w.raised && stands) damaged = PyBytes_FromStringAndSize(out.buf, (Py_ssize_t)written);
    PyBuffer_Release(&out);
    if (w.raised) return NULL;
    if (status == ZORBATON_OK) return PyLong_FromSize_t(written);
    if (stands && damaged == NULL) return NULL;
    raise_status(state_of(m), status, damaged);
    Py_XDECREF(damaged);
    return NULL;
}

/* The most that packing, or restoring, size bytes makes: the size a buffer for pack_into
   or restore_into must have to be sure. */
static PyObject* bound(int pack, PyObject* args)
{
    int fmt;
    Py_ssize_t size;
    if (!PyArg_ParseTuple(args, "in", &fmt, &size) || to_format(fmt) < 0) return NULL;
    if (size < 0) {
        PyErr_SetString(PyExc_ValueError, "zorbaton: a size is a whole number from 0");
        return NULL;
    }
    return PyLong_FromSize_t(pack ? zorbaton_pack_bound((zorbaton_format)fmt, (size_t)size)
                                  : zorbaton_restore_bound((zorbaton_format)fmt, (size_t)size));
}

/* What restoring data writes, exactly, counted without restoring it. */
static PyObject* py_restored_size(PyObject* self, PyObject* args, PyObject* kwargs)
{
    static char* names[] = {"fmt", "data", "threads", NULL};
    int fmt;
    PyObject *data, *threads_arg = NULL;
    unsigned threads;
    input in;
    size_t size;
    watch w;
    (void)self;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "iO|O", names, &fmt, &data, &threads_arg)) return NULL;
    if (to_format(fmt) < 0 || to_threads(threads_arg, &threads) < 0 || take_input(data, &in) < 0) return NULL;
    let_go(&w);
    size = zorbaton_restored_size((zorbaton_format)fmt, in.data, in.size, threads);
    take_back(&w);
    release_input(&in);
    return PyLong_FromSize_t(size);
}

static PyObject* py_pack_bound(PyObject* self, PyObject* args)
{
    (void)self;
    return bound(1, args);
}

static PyObject* py_restore_bound(PyObject* self, PyObject* args)
{
    (void)self;
    return bound(0, args);
}

static PyObject* py_pack_into(PyObject* self, PyObject* args, PyObject* kwargs)
{
    return into(self, 1, args, kwargs);
}

static PyObject* py_restore_into(PyObject* self, PyObject* args, PyObject* kwargs)
{
    return into(self, 0, args, kwargs);
}

static PyObject* py_pack(PyObject* self, PyObject* args, PyObject* kwargs)
{
    return one_shot(self, 1, args, kwargs);
}

static PyObject* py_restore(PyObject* self, PyObject* args, PyObject* kwargs)
{
    return one_shot(self, 0, args, kwargs);
}

/* ---- the factorial ---- */

/* The factorial's digits, as they are written once all are known: into raw memory (the
   callback runs without the GIL) of about their number from the start (n! has ln n! /
   ln 10 digits, give or take one), grown where that falls short; and a look at the
   signals before each piece, so that Ctrl-C is answered while 50 MB of 8388608!'s
   digits are copied too. */
typedef struct {
    char* data;
    size_t size, used;
    int no_memory;
    watch* w;
} digits_out;

static void expect_digits(digits_out* d, long long n)
{
    /* Stirling: ln n! is n ln n - n + ln(2 pi n) / 2, to well within a digit at this size
       (lgamma would set the process's signgam, beside other threads). */
    const double x = (double)n;
    const double digits = n > 1 ? (x * log(x) - x + 0.5 * log(6.283185307179586 * x)) / log(10.0) + 16 : 16;
    const size_t room = (size_t)digits;
    if (n < 10000 || (d->data = (char*)PyMem_RawMalloc(room)) == NULL) return; /* grown as it comes */
    d->size = room;
}

static int digits_write(void* user, const void* data, size_t size)
{
    digits_out* d = (digits_out*)user;
    if (look_at_signals(d->w)) return 1;
    if (size > d->size - d->used) {
        size_t grown = d->size ? d->size : 4096;
        char* more;
        while (grown - d->used < size) {
            if (grown > (size_t)PY_SSIZE_T_MAX / 2) {
                d->no_memory = 1;
                return 1;
            }
            grown *= 2;
        }
        if ((more = (char*)PyMem_RawRealloc(d->data, grown)) == NULL) {
            d->no_memory = 1;
            return 1;
        }
        d->data = more;
        d->size = grown;
    }
    memcpy(d->data + d->used, data, size);
    d->used += size;
    return 0;
}

static PyObject* py_factorial(PyObject* self, PyObject* args, PyObject* kwargs)
{
    static char* names[] = {"n", "threads", NULL};
    PyObject *n_arg, *threads_arg = NULL, *index, *digits;
    long long n;
    int overflow;
    unsigned threads;
    digits_out d;
    watch w;
    zorbaton_status status;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|O", names, &n_arg, &threads_arg)) return NULL;
    if ((index = PyNumber_Index(n_arg)) == NULL) return NULL;
    n = PyLong_AsLongLongAndOverflow(index, &overflow);
    Py_DECREF(index);
    if (n == -1 && PyErr_Occurred()) return NULL;
    if (overflow != 0)
        return PyErr_Format(PyExc_OverflowError, "zorbaton: n is at most %d, and %R does not fit a C long long",
                            ZORBATON_FACTORIAL_MAX, n_arg);
    if (to_threads(threads_arg, &threads) < 0) return NULL;
    memset(&d, 0, sizeof d);
    d.w = &w;
    let_go(&w);
    expect_digits(&d, n);
    status = zorbaton_factorial(n, threads, digits_write, &d, on_progress, &w);
    take_back(&w);
    if (w.raised || status != ZORBATON_OK) {
        PyMem_RawFree(d.data);
        if (w.raised) return NULL;
        return raise_status(state_of(self), d.no_memory ? ZORBATON_NO_MEMORY : status, NULL);
    }
    /* The digits are ASCII: a str of one byte per character, filled in place. */
    digits = PyUnicode_New((Py_ssize_t)d.used, 127);
    if (digits != NULL) memcpy(PyUnicode_DATA(digits), d.data, d.used);
    PyMem_RawFree(d.data);
    return digits;
}

/* ---- streams ---- */

typedef struct {
    PyObject_HEAD
    zorbaton_stream* s;
    PyThread_type_lock lock; /* one call at a time, whatever the threads */
    unsigned long holder;    /* the thread in a call, while held is set; both under the GIL */
    int held;
    pid_t maker; /* the process that made it: a fork's child may only close it */
    int pack, fmt, eof;
    int needs_input;    /* all that was fed is taken, and nothing is held */
    PyObject* progress; /* told the share of each large call's input taken, or NULL */
    PyObject* tail;     /* what the last feed did not take, under max_length */
    unsigned threads; /* as made */
} Stream;

static int stream_init(Stream* self, PyObject* args, PyObject* kwargs, int pack)
{
    static char* names[] = {"fmt", "threads", "progress", NULL};
    int fmt;
    PyObject *threads_arg = NULL, *progress = Py_None;
    unsigned threads;
    zorbaton_status status;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "i|O$O", names, &fmt, &threads_arg, &progress)) return -1;
    if (to_format(fmt) < 0 || to_threads(threads_arg, &threads) < 0) return -1;
    if (progress != Py_None && !PyCallable_Check(progress)) {
        PyErr_SetString(PyExc_TypeError, "zorbaton: progress is a callable of the share done, or None");
        return -1;
    }
    if (self->s != NULL) {
        PyErr_SetString(PyExc_RuntimeError, "zorbaton: a stream is made once");
        return -1;
    }
    if (self->lock == NULL && (self->lock = PyThread_allocate_lock()) == NULL) {
        PyErr_NoMemory();
        return -1;
    }
    self->pack = pack;
    self->fmt = fmt;
    self->threads = threads;
    self->maker = getpid();
    self->needs_input = 1;
    Py_XSETREF(self->progress, progress == Py_None ? NULL : Py_NewRef(progress));
    /* Pulled: each call gives what it can into a bytes object of its own, max_length at most. */
    self->s = (pack ? zorbaton_pack_new : zorbaton_restore_new)((zorbaton_format)fmt, NULL, NULL);
    if (self->s == NULL) {
        PyErr_NoMemory();
        return -1;
    }
    if ((status = zorbaton_stream_threads(self->s, threads)) != ZORBATON_OK) {
        raise_status(stream_state((PyObject*)self), status, NULL);
        return -1;
    }
    return 0;
}

static int packer_init(PyObject* self, PyObject* args, PyObject* kwargs)
{
    return stream_init((Stream*)self, args, kwargs, 1);
}

static int restorer_init(PyObject* self, PyObject* args, PyObject* kwargs)
{
    return stream_init((Stream*)self, args, kwargs, 0);
}

static void stream_dealloc(PyObject* o)
{
    Stream* self = (Stream*)o;
    PyTypeObject* type = Py_TYPE(o);
    zorbaton_free(self->s);
    if (self->lock != NULL) PyThread_free_lock(self->lock);
    Py_CLEAR(self->tail);
    Py_CLEAR(self->progress);
    type->tp_free(o);
    Py_DECREF(type);
}

/* A call that would wait for ever: on the stream from the thread that is in a call on
   it already (a signal's handler runs inside the call it interrupts), or in a fork's
   child, whose copy of the lock may be held by a thread that the fork left behind. */
static int deadlocked(Stream* self)
{
    if (self->maker != getpid()) {
        PyErr_SetString(PyExc_RuntimeError,
                        "zorbaton: the stream was made before fork(); the child may only close it: make a new one");
        return 1;
    }
    if (self->held && self->holder == PyThread_get_thread_ident()) {
        PyErr_SetString(PyExc_RuntimeError,
                        "zorbaton: the stream is in the middle of a call on this thread (a signal's handler "
                        "runs inside it); use the stream once that call has returned");
        return 1;
    }
    return 0;
}

/* The object's lock, waited for without the GIL, as zlib's objects do. */
static int take_lock(Stream* self)
{
    if (deadlocked(self)) return -1;
    if (!PyThread_acquire_lock(self->lock, NOWAIT_LOCK)) {
        Py_BEGIN_ALLOW_THREADS
        PyThread_acquire_lock(self->lock, WAIT_LOCK);
        Py_END_ALLOW_THREADS
    }
    self->holder = PyThread_get_thread_ident();
    self->held = 1;
    return 0;
}

static void leave(Stream* self)
{
    self->held = 0;
    PyThread_release_lock(self->lock);
}

static int enter(Stream* self)
{
    if (self->lock == NULL) {
        PyErr_SetString(PyExc_ValueError, "zorbaton: the stream was never made");
        return -1;
    }
    if (take_lock(self) < 0) return -1;
    if (self->s == NULL) {
        leave(self);
        PyErr_SetString(PyExc_ValueError, "zorbaton: the stream is closed");
        return -1;
    }
    return 0;
}

static void close_stream(Stream* self)
{
    zorbaton_stream* s = self->s;
    self->s = NULL;
    Py_BEGIN_ALLOW_THREADS
    zorbaton_free(s); /* its threads end here */
    Py_END_ALLOW_THREADS
}

/* What a call made, or its exception: the output of a refused call is dropped, that of a
   damaged .gz2 goes with Damaged. */
static PyObject* stream_result(Stream* self, zorbaton_status status, watch* w, PyObject* out)
{
    if (w->raised) {
        Py_XDECREF(out);
        close_stream(self); /* part of the input is in, part not: it cannot go on */
        return NULL;
    }
    if (out == NULL) return NULL;
    if (status == ZORBATON_OK) return out;
    if (status == ZORBATON_MISUSE) {
        /* Python's misuse, as zlib's objects raise it: the stream gave its end already. */
        Py_DECREF(out);
        PyErr_SetString(PyExc_ValueError, "zorbaton: the stream is finished: make a new one");
        return NULL;
    }
    raise_status(stream_state((PyObject*)self), status,
                 status == ZORBATON_DAMAGED && !self->pack && self->fmt == ZORBATON_GZ2 ? out : NULL);
    Py_DECREF(out);
    return NULL;
}

/* Pulls the stream's output for in, finished or not, into a new bytes object: all of it,
   or max_length bytes at most where max_length is not negative, from a first room of
   room bytes. *taken says how much of in the stream took, *status how it ended, *done
   whether the stream finished and gave all. The signals are looked at between every two
   of the library's slices, whatever the time (on_slice, as the stream's progress): a
   slice is a few milliseconds of work, so a signal that comes during a call has its
   handler run inside it, on a fast machine too. NULL with the exception set when memory
   ran out. Without the GIL from w's let_go on. */
static PyObject* pull_bytes(Stream* self, const input* in, int finish, Py_ssize_t max_length, size_t room,
                            watch* w, size_t* taken, zorbaton_status* status, int* done)
{
    zorbaton_in zin = {in->data, in->size, 0};
    zorbaton_out zout = {NULL, 0, 0};
    size_t held = 0;
    slices c;
    PyObject* out;
    *done = 0;
    if (max_length >= 0 && room > (size_t)max_length) room = (size_t)max_length;
    take_back(w);
    out = new_output(room);
    let_go_again(w);
    if (out == NULL) return NULL;
    c.w = w;
    c.progress = self->progress;
    (void)zorbaton_stream_progress(self->s, on_slice, &c); /* a finished stream takes no input, so needs none */
    for (;;) {
        zout.dst = PyBytes_AS_STRING(out);
        zout.size = (size_t)PyBytes_GET_SIZE(out);
        *status = zorbaton_pull(self->s, &zin, &zout, finish, &held);
        if (*status != ZORBATON_OK) {
            *done = *status == ZORBATON_DAMAGED && held == 0;
            break;
        }
        if (zin.pos == zin.size && held == 0) {
            *done = finish;
            break;
        }
        if (max_length >= 0 && zout.pos == (size_t)max_length) break;
        if (zout.pos == zout.size) {
            /* More room: twice as much, or what max_length leaves. */
            size_t grown = zout.size < 4096 ? 4096 : 2 * zout.size;
            if (max_length >= 0 && grown > (size_t)max_length) grown = (size_t)max_length;
            take_back(w);
            if (grown > (size_t)PY_SSIZE_T_MAX || _PyBytes_Resize(&out, (Py_ssize_t)grown) < 0) {
                if (out != NULL) Py_CLEAR(out);
                if (!PyErr_Occurred()) PyErr_NoMemory();
                let_go_again(w);
                (void)zorbaton_stream_progress(self->s, NULL, NULL);
                return NULL;
            }
            let_go_again(w);
        }
    }
    (void)zorbaton_stream_progress(self->s, NULL, NULL); /* c goes with this call */
    *taken = zin.pos;
    self->needs_input = zin.pos == zin.size && held == 0;
    take_back(w);
    if (_PyBytes_Resize(&out, (Py_ssize_t)zout.pos) < 0) out = NULL;
    let_go_again(w);
    return out;
}

static PyObject* stream_feed(PyObject* o, PyObject* args, PyObject* kwargs)
{
    static char* names[] = {"data", "max_length", NULL};
    Stream* self = (Stream*)o;
    PyObject *data, *out, *tail = NULL;
    Py_ssize_t max_length = -1;
    input in;
    watch w;
    size_t room, taken = 0;
    int done;
    zorbaton_status status = ZORBATON_OK;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|n", names, &data, &max_length)) return NULL;
    if (take_input(data, &in) < 0) return NULL;
    if (enter(self) < 0) {
        release_input(&in);
        return NULL;
    }
    /* Room for what this input makes alone, counted, and for a little held back from
       before; what a batch let through at once, or 0s carried in from before, go past it. */
    let_go(&w);
    room = self->pack ? zorbaton_pack_bound((zorbaton_format)self->fmt, in.size)
                      : zorbaton_restored_size((zorbaton_format)self->fmt, in.data, in.size, self->threads);
    out = pull_bytes(self, &in, 0, max_length, room + END_ROOM, &w, &taken, &status, &done);
    take_back(&w);
    /* What was not taken, for the caller to feed again, as zlib's unconsumed_tail. */
    if (out != NULL && !w.raised)
        tail = PyBytes_FromStringAndSize(in.data + taken, (Py_ssize_t)(in.size - taken));
    release_input(&in);
    if (tail != NULL) Py_XSETREF(self->tail, tail);
    out = stream_result(self, status, &w, out);
    leave(self);
    return out;
}

/* Runs flush or finish under the lock: all that is held, or max_length bytes of it. */
static PyObject* stream_end(Stream* self, int finish, Py_ssize_t max_length)
{
    watch w;
    input none;
    zorbaton_status status = ZORBATON_OK;
    size_t taken = 0;
    int done;
    PyObject* out;
    if (enter(self) < 0) return NULL;
    memset(&none, 0, sizeof none);
    let_go(&w);
    if (!finish) status = zorbaton_flush(self->s);
    out = status != ZORBATON_OK ? PyBytes_FromStringAndSize(NULL, 0)
                                : pull_bytes(self, &none, finish, max_length, END_ROOM, &w, &taken, &status, &done);
    take_back(&w);
    if (finish && out != NULL && done) self->eof = 1;
    out = stream_result(self, status, &w, out);
    leave(self);
    return out;
}

static PyObject* stream_flush(PyObject* o, PyObject* unused)
{
    (void)unused;
    return stream_end((Stream*)o, 0, -1);
}

static PyObject* stream_finish(PyObject* o, PyObject* args, PyObject* kwargs)
{
    static char* names[] = {"max_length", NULL};
    Py_ssize_t max_length = -1;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|n", names, &max_length)) return NULL;
    return stream_end((Stream*)o, 1, max_length);
}

static PyObject* stream_counts(PyObject* o, PyObject* unused)
{
    Stream* self = (Stream*)o;
    static const size_t sizes[2] = {256, 65536};
    uint64_t* counts;
    PyObject* list = NULL;
    zorbaton_status status = ZORBATON_MISUSE;
    size_t k, n = 0;
    (void)unused;
    if ((counts = (uint64_t*)PyMem_Malloc(65536 * sizeof *counts)) == NULL) return PyErr_NoMemory();
    if (enter(self) < 0) {
        PyMem_Free(counts);
        return NULL;
    }
    /* The library knows how many values the stream counts: bytes, or words. */
    for (k = 0; k < 2 && status == ZORBATON_MISUSE; ++k) {
        n = sizes[k];
        status = zorbaton_counts(self->s, counts, n);
    }
    leave(self);
    if (status == ZORBATON_MISUSE) {
        PyMem_Free(counts);
        PyErr_SetString(PyExc_ValueError, "zorbaton: restoring .gz2 or .gz4 counts nothing: the window plots nothing then");
        return NULL;
    }
    if (status != ZORBATON_OK) {
        PyMem_Free(counts);
        return raise_status(stream_state(o), status, NULL);
    }
    if ((list = PyList_New((Py_ssize_t)n)) != NULL)
        for (k = 0; k < n; ++k) {
            PyObject* v = PyLong_FromUnsignedLongLong(counts[k]);
            if (v == NULL) {
                Py_CLEAR(list);
                break;
            }
            PyList_SET_ITEM(list, (Py_ssize_t)k, v);
        }
    PyMem_Free(counts);
    return list;
}

static PyObject* stream_close(PyObject* o, PyObject* unused)
{
    Stream* self = (Stream*)o;
    (void)unused;
    if (self->lock == NULL) Py_RETURN_NONE;
    if (self->maker != getpid()) {
        /* The child's copy: freed where no call of the parent's was in it at the fork, which
           never waits for the threads left behind; else only let go. */
        if (PyThread_acquire_lock(self->lock, NOWAIT_LOCK)) {
            if (self->s != NULL) close_stream(self);
            PyThread_release_lock(self->lock);
        }
        self->s = NULL;
        Py_RETURN_NONE;
    }
    if (take_lock(self) < 0) return NULL;
    if (self->s != NULL) close_stream(self);
    leave(self);
    Py_RETURN_NONE;
}

static PyObject* stream_enter(PyObject* o, PyObject* unused)
{
    (void)unused;
    return Py_NewRef(o);
}

static PyObject* stream_exit(PyObject* o, PyObject* args)
{
    PyObject* r;
    (void)args;
    if ((r = stream_close(o, NULL)) == NULL) return NULL;
    Py_DECREF(r);
    Py_RETURN_FALSE;
}

static PyObject* stream_eof(PyObject* o, void* unused)
{
    (void)unused;
    return PyBool_FromLong(((Stream*)o)->eof);
}

static PyObject* stream_needs_input(PyObject* o, void* unused)
{
    (void)unused;
    return PyBool_FromLong(((Stream*)o)->needs_input && !((Stream*)o)->eof);
}

static PyObject* stream_unconsumed_tail(PyObject* o, void* unused)
{
    Stream* self = (Stream*)o;
    (void)unused;
    return self->tail != NULL ? Py_NewRef(self->tail) : PyBytes_FromStringAndSize(NULL, 0);
}

static PyObject* stream_closed(PyObject* o, void* unused)
{
    (void)unused;
    return PyBool_FromLong(((Stream*)o)->s == NULL);
}

PyDoc_STRVAR(feed_doc, "feed(data, max_length=-1) -> bytes\n\nTakes the next piece of the input; returns the output made so far,\n"
                       "or max_length bytes of it at most, as zlib's decompressobj does: then what it\n"
                       "did not take is in unconsumed_tail, to feed again, and needs_input is False\n"
                       "while it holds output still (feed b\"\" for it). Refused input raises Error.\n"
                       "An interrupted feed (KeyboardInterrupt) closes the stream.");
PyDoc_STRVAR(flush_doc, "flush() -> bytes\n\nEvery whole byte that the input fed so far settles, for a pipe or a\n"
                        "socket; the finished stream's bytes are the same with flushes or without.");
PyDoc_STRVAR(finish_doc, "finish(max_length=-1) -> bytes\n\nThe input is complete: returns the rest of the output, or max_length\n"
                         "bytes of it at most (call it again until eof), and the stream's threads end.\n"
                         "A damaged .gz2 raises Damaged, whose data holds what the last finish made:\n"
                         "keep what the calls gave before it.");
PyDoc_STRVAR(counts_doc, "counts() -> list[int]\n\nHow often each value has come so far, by value: 256 bytes, or\n"
                         "65536 words for .gz3.");
PyDoc_STRVAR(close_doc, "close()\n\nFrees the stream and its threads; later calls raise ValueError.");

static PyMethodDef stream_methods[] = {
    {"feed", (PyCFunction)(void (*)(void))stream_feed, METH_VARARGS | METH_KEYWORDS, feed_doc},
    {"flush", stream_flush, METH_NOARGS, flush_doc},
    {"finish", (PyCFunction)(void (*)(void))stream_finish, METH_VARARGS | METH_KEYWORDS, finish_doc},
    {"counts", stream_counts, METH_NOARGS, counts_doc},
    {"close", stream_close, METH_NOARGS, close_doc},
    {"__enter__", stream_enter, METH_NOARGS, NULL},
    {"__exit__", stream_exit, METH_VARARGS, NULL},
    {NULL, NULL, 0, NULL},
};

static PyGetSetDef stream_getset[] = {
    {"eof", stream_eof, NULL, "True once finish() has given the whole output.", NULL},
    {"needs_input", stream_needs_input, NULL,
     "False while the stream holds output that a feed under max_length left, or input it did not take.", NULL},
    {"unconsumed_tail", stream_unconsumed_tail, NULL,
     "What the last feed did not take under its max_length: feed it again.", NULL},
    {"closed", stream_closed, NULL, "True once close() has been called.", NULL},
    {NULL, NULL, NULL, NULL, NULL},
};

PyDoc_STRVAR(packer_doc,
             "Packer(fmt, threads=0, *, progress=None)\n\nPacks a stream into fmt (2, 3 or 4) in pieces, as zlib.compressobj() does:\n"
             "feed(data) -> bytes, finish() -> bytes. threads: how many it works on, 0 (every\n"
             "core) by default; the bytes are the same at any count. One object may be used\n"
             "from several threads: each call waits for the one before. Use it in a with\n"
             "block, or call close(), to free its threads at once. progress, a callable, is\n"
             "told the share of a large call's input taken between its slices; False from it\n"
             "stops the call with Error CANCELLED, an exception from it comes out of the\n"
             "call, and the stream cannot go on either way.");
PyDoc_STRVAR(restorer_doc,
             "Restorer(fmt, threads=0, *, progress=None)\n\nRestores a stream of fmt (2, 3 or 4) in pieces: feed(data) -> bytes,\n"
             "finish() -> bytes. threads: how many it works on, 0 (every core) by default;\n"
             "the bytes are the same at any count. One object may be used from several\n"
             "threads: each call waits for the one before. Use it in a with block, or call\n"
             "close(), to free its threads at once. progress as for Packer.");

static PyType_Slot packer_slots[] = {
    {Py_tp_doc, (void*)packer_doc}, {Py_tp_init, (void*)packer_init},   {Py_tp_new, (void*)PyType_GenericNew},
    {Py_tp_dealloc, (void*)stream_dealloc}, {Py_tp_methods, stream_methods}, {Py_tp_getset, stream_getset},
    {0, NULL},
};
static PyType_Slot restorer_slots[] = {
    {Py_tp_doc, (void*)restorer_doc}, {Py_tp_init, (void*)restorer_init}, {Py_tp_new, (void*)PyType_GenericNew},
    {Py_tp_dealloc, (void*)stream_dealloc}, {Py_tp_methods, stream_methods}, {Py_tp_getset, stream_getset},
    {0, NULL},
};
static PyType_Spec packer_shape = {"zorbaton.Packer", sizeof(Stream), 0, Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE,
                                  packer_slots};
static PyType_Spec restorer_shape = {"zorbaton.Restorer", sizeof(Stream), 0,
                                    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE, restorer_slots};

/* ---- the exceptions: Error(code), and Damaged(data), an Error ---- */

/* A status's name without ZORBATON_: Error.status, and the module's constant of it. */
static const char* short_name(int code) { return zorbaton_status_name((zorbaton_status)code) + strlen("ZORBATON_"); }

/* Sets code, status and the message as the exception's one argument, so that str() is
   the text the window shows. */
static int error_fill(PyObject* self, int code)
{
    PyObject *code_obj, *status, *name, *args;
    int failed;
    code_obj = PyLong_FromLong(code);
    status = PyUnicode_FromString(short_name(code));
    name = PyUnicode_FromString(zorbaton_status_name((zorbaton_status)code));
    args = Py_BuildValue("(s)", zorbaton_message((zorbaton_status)code));
    failed = code_obj == NULL || status == NULL || name == NULL || args == NULL ||
             PyObject_SetAttrString(self, "code", code_obj) < 0 || PyObject_SetAttrString(self, "status", status) < 0 ||
             PyObject_SetAttrString(self, "name", name) < 0 ||
             ((PyTypeObject*)PyExc_Exception)->tp_init(self, args, NULL) < 0;
    Py_XDECREF(code_obj);
    Py_XDECREF(status);
    Py_XDECREF(name);
    Py_XDECREF(args);
    return failed ? -1 : 0;
}

static int error_init(PyObject* self, PyObject* args, PyObject* kwargs)
{
    static char* names[] = {"code", NULL};
    int code;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "i:Error", names, &code)) return -1;
    return error_fill(self, code);
}

static int damaged_init(PyObject* self, PyObject* args, PyObject* kwargs)
{
    static char* names[] = {"data", NULL};
    PyObject* data;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O:Damaged", names, &data)) return -1;
    if (error_fill(self, ZORBATON_DAMAGED) < 0) return -1;
    return PyObject_SetAttrString(self, "data", data);
}

/* Pickled as made, by the one attribute each is made from: process pools report them. */
static PyObject* reduce_by(PyObject* self, const char* attribute)
{
    PyObject* value = PyObject_GetAttrString(self, attribute);
    PyObject* r = value ? Py_BuildValue("(O(O))", (PyObject*)Py_TYPE(self), value) : NULL;
    Py_XDECREF(value);
    return r;
}

/* The English name beside the window's text: Error(ZORBATON_NOT_TERNARY, '0-2'). */
static PyObject* error_repr(PyObject* self)
{
    PyObject* name = PyObject_GetAttrString(self, "name");
    PyObject* text = name ? PyObject_Str(self) : NULL;
    PyObject* r = text ? PyUnicode_FromFormat("%s(%U, %R)", _PyType_Name(Py_TYPE(self)), name, text) : NULL;
    Py_XDECREF(name);
    Py_XDECREF(text);
    return r;
}

static PyObject* error_reduce(PyObject* self, PyObject* unused)
{
    (void)unused;
    return reduce_by(self, "code");
}

static PyObject* damaged_reduce(PyObject* self, PyObject* unused)
{
    (void)unused;
    return reduce_by(self, "data");
}

static PyMethodDef error_methods[] = {{"__reduce__", error_reduce, METH_NOARGS, NULL}, {NULL, NULL, 0, NULL}};
static PyMethodDef damaged_methods[] = {{"__reduce__", damaged_reduce, METH_NOARGS, NULL}, {NULL, NULL, 0, NULL}};

PyDoc_STRVAR(error_doc, "Error(code)\n\nA status other than ok. str() is the text the zorbaton window shows, name the\n"
                        "status's English name (\"ZORBATON_NOT_TERNARY\"), which repr() shows too, status that\n"
                        "name without its prefix (\"NOT_TERNARY\"), code its number in zorbaton.h. A call that\n"
                        "a stream cannot take (after close(), or after its end) is ValueError instead.");
PyDoc_STRVAR(damaged_doc,
             "Damaged(data)\n\nA damaged .gz2. data holds what was restored, as the window writes it: all of it\n"
             "from restore() and from a file of open(); from Restorer.finish() what finish made, after\n"
             "what feed() gave before.");

static PyType_Slot error_slots[] = {
    {Py_tp_doc, (void*)error_doc}, {Py_tp_init, (void*)error_init}, {Py_tp_methods, error_methods},
    {Py_tp_repr, (void*)error_repr}, {0, NULL}};
static PyType_Slot damaged_slots[] = {
    {Py_tp_doc, (void*)damaged_doc}, {Py_tp_init, (void*)damaged_init}, {Py_tp_methods, damaged_methods}, {0, NULL}};
/* Size 0: an exception's own, with its __dict__ for the attributes. */
static PyType_Spec error_shape = {"zorbaton.Error", 0, 0, Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE, error_slots};
static PyType_Spec damaged_shape = {"zorbaton.Damaged", 0, 0, Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE,
                                   damaged_slots};

/* ---- the module ---- */

/* A status's text by one of the library's tables of them. */
static PyObject* status_text(PyObject* arg, const char* (*text)(zorbaton_status))
{
    int overflow;
    long status = PyLong_AsLongAndOverflow(arg, &overflow);
    if (status == -1 && PyErr_Occurred()) return NULL;
    /* A number past an int is no status, and is answered as one the library does not
       know, never as the status its low bits would make. */
    if (overflow != 0 || status < INT_MIN || status > INT_MAX) status = -1;
    return PyUnicode_FromString(text((zorbaton_status)status));
}

static PyObject* py_message(PyObject* self, PyObject* arg)
{
    (void)self;
    return status_text(arg, zorbaton_message);
}

static PyObject* py_status_name(PyObject* self, PyObject* arg)
{
    (void)self;
    return status_text(arg, zorbaton_status_name);
}

static PyObject* py_version(PyObject* self, PyObject* unused)
{
    (void)self, (void)unused;
    return PyUnicode_FromString(zorbaton_version());
}

/* zorbaton.open()'s outputs, by the command line's rules (output_rules.h): a capsule
   holding a box of the output, empty once it is committed or dropped; collected before
   that, it drops its output. Its calls let the GIL go, and take the box's lock, so that
   two threads on one file object never meet inside its output. */
static const char output_capsule[] = "zorbaton._output";

typedef struct {
    zorbaton_output* out;
    PyThread_type_lock lock;
} output_box;

static void output_collected(PyObject* capsule)
{
    output_box* box = (output_box*)PyCapsule_GetPointer(capsule, output_capsule);
    if (box == NULL) return;
    if (box->out != NULL) zorbaton_output_drop(box->out);
    PyThread_free_lock(box->lock);
    PyMem_Free(box);
}

static PyObject* output_closed(void)
{
    PyErr_SetString(PyExc_ValueError, "zorbaton: the output is closed");
    return NULL;
}

static PyObject* output_error(int error, PyObject* path)
{
    errno = error;
    return PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, path);
}

static PyObject* py_output_open(PyObject* self, PyObject* args)
{
    PyObject *path, *encoded, *capsule;
    int exclusive, error = 0;
    output_box* box;
    (void)self;
    if (!PyArg_ParseTuple(args, "Up", &path, &exclusive)) return NULL;
    if (!PyUnicode_FSConverter(path, &encoded)) return NULL;
    box = (output_box*)PyMem_Malloc(sizeof(output_box));
    if (box != NULL && (box->lock = PyThread_allocate_lock()) == NULL) {
        PyMem_Free(box);
        box = NULL;
    }
    if (box == NULL) {
        Py_DECREF(encoded);
        return PyErr_NoMemory();
    }
    Py_BEGIN_ALLOW_THREADS  /* opening a FIFO waits for its reader */
    box->out = zorbaton_output_open(PyBytes_AS_STRING(encoded), exclusive, &error);
    Py_END_ALLOW_THREADS
    Py_DECREF(encoded);
    if (box->out == NULL) {
        PyThread_free_lock(box->lock);
        PyMem_Free(box);
        return output_error(error, path);
    }
    capsule = PyCapsule_New(box, output_capsule, output_collected);
    if (capsule == NULL) {
        zorbaton_output_drop(box->out);
        PyThread_free_lock(box->lock);
        PyMem_Free(box);
    }
    return capsule;
}

static PyObject* py_output_write(PyObject* self, PyObject* args)
{
    PyObject *capsule, *path;
    Py_buffer data;
    output_box* box;
    int error = 0, closed;
    (void)self;
    if (!PyArg_ParseTuple(args, "OUy*", &capsule, &path, &data)) return NULL;
    box = (output_box*)PyCapsule_GetPointer(capsule, output_capsule);
    if (box == NULL) {
        PyBuffer_Release(&data);
        return NULL;
    }
    Py_BEGIN_ALLOW_THREADS
    PyThread_acquire_lock(box->lock, WAIT_LOCK);
    closed = box->out == NULL;
    if (!closed) error = zorbaton_output_write(box->out, data.buf, (size_t)data.len);
    PyThread_release_lock(box->lock);
    Py_END_ALLOW_THREADS
    PyBuffer_Release(&data);
    if (closed) return output_closed();
    return error != 0 ? output_error(error, path) : Py_NewRef(Py_None);
}

static PyObject* py_output_fileno(PyObject* self, PyObject* capsule)
{
    output_box* box = (output_box*)PyCapsule_GetPointer(capsule, output_capsule);
    int fd;
    (void)self;
    if (box == NULL) return NULL;
    PyThread_acquire_lock(box->lock, WAIT_LOCK);
    fd = box->out != NULL ? zorbaton_output_fileno(box->out) : -2;
    PyThread_release_lock(box->lock);
    if (fd == -2) return output_closed();
    return PyLong_FromLong(fd);
}

/* Commits (finish true) or drops the output; the box is empty after either. */
static PyObject* py_output_end(PyObject* self, PyObject* args)
{
    PyObject *capsule, *path;
    output_box* box;
    zorbaton_output* out;
    int finish, error = 0;
    (void)self;
    if (!PyArg_ParseTuple(args, "OUp", &capsule, &path, &finish)) return NULL;
    box = (output_box*)PyCapsule_GetPointer(capsule, output_capsule);
    if (box == NULL) return NULL;
    Py_BEGIN_ALLOW_THREADS
    PyThread_acquire_lock(box->lock, WAIT_LOCK);
    out = box->out;
    box->out = NULL;
    if (out != NULL && finish) error = zorbaton_output_commit(out);
    if (out != NULL && !finish) zorbaton_output_drop(out);
    PyThread_release_lock(box->lock);
    Py_END_ALLOW_THREADS
    if (out == NULL) return output_closed();
    return error != 0 ? output_error(error, path) : Py_NewRef(Py_None);
}

static PyMethodDef module_methods[] = {
    {"_output_open", py_output_open, METH_VARARGS, NULL},
    {"_output_write", py_output_write, METH_VARARGS, NULL},
    {"_output_end", py_output_end, METH_VARARGS, NULL},
    {"_output_fileno", py_output_fileno, METH_O, NULL},
    {"pack", (PyCFunction)(void (*)(void))py_pack, METH_VARARGS | METH_KEYWORDS, NULL},
    {"restore", (PyCFunction)(void (*)(void))py_restore, METH_VARARGS | METH_KEYWORDS, NULL},
    {"pack_into", (PyCFunction)(void (*)(void))py_pack_into, METH_VARARGS | METH_KEYWORDS, NULL},
    {"pack_bound", py_pack_bound, METH_VARARGS, NULL},
    {"restore_bound", py_restore_bound, METH_VARARGS, NULL},
    {"restored_size", (PyCFunction)(void (*)(void))py_restored_size, METH_VARARGS | METH_KEYWORDS, NULL},
    {"restore_into", (PyCFunction)(void (*)(void))py_restore_into, METH_VARARGS | METH_KEYWORDS, NULL},
    {"factorial", (PyCFunction)(void (*)(void))py_factorial, METH_VARARGS | METH_KEYWORDS, NULL},
    {"message", py_message, METH_O, NULL},
    {"status_name", py_status_name, METH_O, NULL},
    {"version", py_version, METH_NOARGS, NULL},
    {NULL, NULL, 0, NULL},
};

static unsigned long main_thread_ident(void)
{
    unsigned long ident = PyThread_get_thread_ident();
    PyObject* threading = PyImport_ImportModule("threading");
    PyObject* main = threading ? PyObject_CallMethod(threading, "main_thread", NULL) : NULL;
    PyObject* id = main ? PyObject_GetAttrString(main, "ident") : NULL;
    if (id != NULL) ident = PyLong_AsUnsignedLong(id);
    if (PyErr_Occurred()) PyErr_Clear();
    Py_XDECREF(id);
    Py_XDECREF(main);
    Py_XDECREF(threading);
    return ident;
}

/* Each status by its name without ZORBATON_, as the library names them: the Python layer
   takes the numbers from here, never as literals of its own. */
static int add_statuses(PyObject* m)
{
    int k;
    for (k = 0; strcmp(zorbaton_status_name((zorbaton_status)k), "ZORBATON_UNKNOWN") != 0; ++k)
        if (PyModule_AddIntConstant(m, short_name(k), k) < 0) return -1;
    return 0;
}

/* A type made from its shape, under its own name in the module; the new reference, or NULL. */
static PyObject* add_type(PyObject* m, PyType_Spec* shape, PyObject* base)
{
    PyObject* type = PyType_FromModuleAndSpec(m, shape, base);
    if (type != NULL && PyModule_AddObjectRef(m, strchr(shape->name, '.') + 1, type) < 0) Py_CLEAR(type);
    return type;
}

static int add_stream_type(PyObject* m, PyType_Spec* shape)
{
    PyObject* type = add_type(m, shape, NULL);
    Py_XDECREF(type);  /* the module holds it */
    return type != NULL ? 0 : -1;
}

static int module_exec(PyObject* m)
{
    module_state* st = state_of(m);
    main_thread = main_thread_ident();
    if ((st->error = add_type(m, &error_shape, PyExc_Exception)) == NULL ||
        (st->damaged = add_type(m, &damaged_shape, st->error)) == NULL || add_stream_type(m, &packer_shape) < 0 ||
        add_stream_type(m, &restorer_shape) < 0 || add_statuses(m) < 0 ||
        PyModule_AddStringConstant(m, "__version__", ZORBATON_VERSION_STRING) < 0 ||
        PyModule_AddIntConstant(m, "FACTORIAL_MAX", ZORBATON_FACTORIAL_MAX) < 0)
        return -1;
    return 0;
}

static int module_traverse(PyObject* m, visitproc visit, void* arg)
{
    module_state* st = state_of(m);
    Py_VISIT(st->error);
    Py_VISIT(st->damaged);
    return 0;
}

static int module_clear(PyObject* m)
{
    module_state* st = state_of(m);
    Py_CLEAR(st->error);
    Py_CLEAR(st->damaged);
    return 0;
}

static void module_free(void* m) { (void)module_clear((PyObject*)m); }

static PyModuleDef_Slot module_slots[] = {{Py_mod_exec, (void*)module_exec}, {0, NULL}};

static struct PyModuleDef module = {PyModuleDef_HEAD_INIT,
                                    "zorbaton._zorbaton",
                                    "The calls of libzorbaton; the module zorbaton is what to import.",
                                    sizeof(module_state),
                                    module_methods,
                                    module_slots,
                                    module_traverse,
                                    module_clear,
                                    module_free};

/* Python finds the module by this name alone; no header declares it. */
PyMODINIT_FUNC PyInit__zorbaton(void);
PyMODINIT_FUNC PyInit__zorbaton(void) { return PyModuleDef_Init(&module); }
