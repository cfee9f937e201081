/* The calls of libbitplanes for Python, on buffers of bytes: the checks a
 * Python user expects, the dtypes and the numpy arrays are the package's
 * (bitplanes/__init__.py). Each call holds its buffers for its whole run, so
 * the transposition itself runs without the GIL, and other threads run at
 * the same time. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <bitplanes.h>

/* A count or a width: a Python int that fits in a size_t. */
static int tosize(PyObject *object, void *size)
{
    const size_t value = PyLong_AsSize_t(object);
    if (value == (size_t)-1 && PyErr_Occurred()) {
        return 0;
    }
    *(size_t *)size = value;
    return 1;
}

static PyObject *refused(int result)
{
    PyErr_SetString(PyExc_ValueError, bitplanes_strerror(result));
    return NULL;
}

/* What the library says of count elements of width bytes before it looks at
 * a buffer: asked with none, it names a width it does not take, or a count
 * whose bytes overflow, before the missing pointers. */
static int verdict(size_t count, size_t width)
{
    const int result = bitplanes_transpose(NULL, count, width, NULL, 0);
    return result == BITPLANES_ERROR_NULL ? BITPLANES_OK : result;
}

PyDoc_STRVAR(check_doc, "check(count, width)\n--\n\n"
                        "Raises ValueError, with the library's sentence, if the library takes no\n"
                        "count elements of width bytes, whatever their buffers.");

static PyObject *check(PyObject *self, PyObject *args)
{
    (void)self;
    size_t count = 0;
    size_t width = 0;
    if (!PyArg_ParseTuple(args, "O&O&:check", tosize, &count, tosize, &width)) {
        return NULL;
    }
    const int result = verdict(count, width);
    if (result != BITPLANES_OK) {
        return refused(result);
    }
    Py_RETURN_NONE;
}

PyDoc_STRVAR(transpose_doc,
             "transpose(elements, width, planes)\n--\n\n"
             "The planes of the bytes of elements, read as elements of width bytes,\n"
             "into the writable buffer planes.");

static PyObject *transpose(PyObject *self, PyObject *args)
{
    (void)self;
    Py_buffer elements;
    Py_buffer planes;
    size_t width = 0;
    if (!PyArg_ParseTuple(args, "y*O&w*:transpose", &elements, tosize, &width, &planes)) {
        return NULL;
    }
    const size_t bytes = (size_t)elements.len;
    /* A width of 0 is the library's to refuse. */
    int result = verdict(width == 0 ? bytes : bytes / width, width);
    if (result == BITPLANES_OK && (width == 0 || bytes % width != 0)) {
        PyErr_Format(PyExc_ValueError, "%zu bytes are no whole number of %zu-byte elements", bytes,
                     width);
    } else if (result == BITPLANES_OK) {
        PyThreadState *const state = PyEval_SaveThread();
        result =
            bitplanes_transpose(elements.buf, bytes / width, width, planes.buf, (size_t)planes.len);
        PyEval_RestoreThread(state);
    }
    PyBuffer_Release(&elements);
    PyBuffer_Release(&planes);
    if (PyErr_Occurred()) {
        return NULL;
    }
    if (result != BITPLANES_OK) {
        return refused(result);
    }
    Py_RETURN_NONE;
}

PyDoc_STRVAR(untranspose_doc,
             "untranspose(planes, count, width, elements)\n--\n\n"
             "The count elements of width bytes whose planes are planes, into the\n"
             "writable buffer elements, which has room for them all.");

static PyObject *untranspose(PyObject *self, PyObject *args)
{
    (void)self;
    Py_buffer planes;
    Py_buffer elements;
    size_t count = 0;
    size_t width = 0;
    if (!PyArg_ParseTuple(args, "y*O&O&w*:untranspose", &planes, tosize, &count, tosize, &width,
                          &elements)) {
        return NULL;
    }
    int result = verdict(count, width);
    /* The library cannot know the room in elements: it writes count * width
     * bytes there, which the verdict above says a size_t holds. */
    if (result == BITPLANES_OK && (size_t)elements.len < count * width) {
        PyErr_Format(PyExc_ValueError,
                     "the output holds %zd bytes, fewer than the %zu of %zu elements of %zu bytes",
                     elements.len, count * width, count, width);
    } else if (result == BITPLANES_OK) {
        PyThreadState *const state = PyEval_SaveThread();
        result = bitplanes_untranspose(planes.buf, (size_t)planes.len, count, width, elements.buf);
        PyEval_RestoreThread(state);
    }
    PyBuffer_Release(&planes);
    PyBuffer_Release(&elements);
    if (PyErr_Occurred()) {
        return NULL;
    }
    if (result != BITPLANES_OK) {
        return refused(result);
    }
    Py_RETURN_NONE;
}

PyDoc_STRVAR(size_doc, "size(count, width)\n--\n\n"
                       "The bytes of the planes of count elements of width bytes:\n"
                       "8 * width * ceil(count / 8); 0 when count is 0, and when the library\n"
                       "takes no such width or the size does not fit in a size_t.");

static PyObject *size(PyObject *self, PyObject *args)
{
    (void)self;
    size_t count = 0;
    size_t width = 0;
    if (!PyArg_ParseTuple(args, "O&O&:size", tosize, &count, tosize, &width)) {
        return NULL;
    }
    return PyLong_FromSize_t(bitplanes_size(count, width));
}

PyDoc_STRVAR(method_doc, "method()\n--\n\n"
                         "The name of the method the library runs on this processor, such as\n"
                         "'avx2' or 'neon'; the same for the life of the process.");

static PyObject *method(PyObject *self, PyObject *args)
{
    (void)self;
    (void)args;
    return PyUnicode_FromString(bitplanes_method());
}

static PyMethodDef calls[] = {
    {"check", check, METH_VARARGS, check_doc},
    {"transpose", transpose, METH_VARARGS, transpose_doc},
    {"untranspose", untranspose, METH_VARARGS, untranspose_doc},
    {"size", size, METH_VARARGS, size_doc},
    {"method", method, METH_NOARGS, method_doc},
    {NULL, NULL, 0, NULL},
};

static struct PyModuleDef module = {
    PyModuleDef_HEAD_INIT,
    .m_name = "bitplanes._bitplanes",
    .m_doc = "libbitplanes' calls on buffers of bytes; the package bitplanes is their face.",
    .m_size = 0,
    .m_methods = calls,
};

PyMODINIT_FUNC PyInit__bitplanes(void)
{
    return PyModuleDef_Init(&module);
}
